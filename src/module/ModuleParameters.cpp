// Module parameters: tuning values other components keep in a module INI
// file of this product, backed by a default module INI file, served by key
// to any thread. Both files are loaded on the first request.
//
// Locking: m_pModuleIni and m_pModuleDefaultIni are read and written only with
// SystemInfo::m_moduleParameter_mutex held (ModuleLock below). The mutex is
// a plain pthread mutex reached through the platform's tracking lock, so
// clang's -Wthread-safety cannot see it; the rule is kept by routing every
// lookup through Serve(). m_bModuleLoading is atomic because it is read
// before the mutex is taken.
#include <algorithm>
#include <cstring>

#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "PlatformUtil.h"
#include "SystemInfo.h"

namespace {

// Holds the module mutex for one lookup; released on every way out.
class ModuleLock {
public:
    ModuleLock(const char* caller, int line) {
        pthread_mutex_lock_tracker(&SystemInfo::m_moduleParameter_mutex, caller, line);
    }
    ~ModuleLock() { pthread_mutex_unlock_tracker(&SystemInfo::m_moduleParameter_mutex); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
};

// The frame every getter shares. lookup(dict) writes the caller's output and
// returns true when the key counts as found in that dictionary; what counts
// as found depends on the type.
template <typename Lookup>
EN_MODULE_PARAMETER_STATUS Serve(SystemInfo* si, const char* caller, int line, Lookup lookup) {
    // A caller arriving during the load does not wait for it.
    if (si->m_bModuleLoading.load() == 1) return E_MODULE_PARAMETER_LOADING;
    ModuleLock lock(caller, line);
    if (si->m_pModuleIni == nullptr || si->m_pModuleDefaultIni == nullptr) si->LoadModuleIniFile();
    if (lookup(si->m_pModuleIni)) return E_MODULE_PARAMETER_FOUND;
    if (lookup(si->m_pModuleDefaultIni)) return E_MODULE_PARAMETER_DEFAULT;
    return E_MODULE_PARAMETER_NOT_FOUND;
}

// The integer and boolean getters: -1 from the reader means not found, and
// a key found nowhere gives the caller's default.
template <typename Reader>
EN_MODULE_PARAMETER_STATUS ServeNumber(SystemInfo* si, const char* caller, int line, Reader read,
                                       const char* key, int* value, int defaultValue) {
    EN_MODULE_PARAMETER_STATUS status = Serve(si, caller, line, [&](const dictionary* d) {
        int v = read(d, key, -1);
        if (v == -1) return false;
        *value = v;
        return true;
    });
    if (status == E_MODULE_PARAMETER_NOT_FOUND) *value = defaultValue;
    return status;
}

// Clears the loading flag however LoadModuleIniFile is left, so that a fatal
// handler that throws (tests, host tools) does not leave every later caller
// at "loading" for good.
class LoadingFlag {
public:
    explicit LoadingFlag(std::atomic<U8>& flag) : flag_(flag) { flag_.store(1); }
    ~LoadingFlag() { flag_.store(0); }
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;

private:
    std::atomic<U8>& flag_;
};

// Loads the file named by the model INI key into *slot; a missing key or a
// file that does not load is fatal. A dictionary already in the slot (only
// one of the two was loaded) is freed first rather than leaked.
void LoadNamedFile(const dictionary* model, const char* key, dictionary** slot, int missingLine,
                   int loadLine) {
    static const char kSignature[] = "void SystemInfo::LoadModuleIniFile()";
    const char* path = ini::GetString(model, key, nullptr);
    if (path == nullptr) systeminfo::FatalError(kSignature, missingLine);
    dictionary* d = ini::Load(path);
    if (d == nullptr) systeminfo::FatalError(kSignature, loadLine);
    if (*slot != nullptr) iniparser_freedict(*slot);
    *slot = d;
}

}  // namespace

void SystemInfo::LoadModuleIniFile() {
    LoadingFlag loading(m_bModuleLoading);
    LoadNamedFile(m_pModelIni, "module:m_pModuleDefaultName", &m_pModuleDefaultIni, 7182, 7186);
    LoadNamedFile(m_pModelIni, "module:m_pModuleName", &m_pModuleIni, 7190, 7194);
}

// A null output pointer is answered like a null key: nothing to write to,
// nothing looked up.

EN_MODULE_PARAMETER_STATUS SystemInfo::GetModuleParameter_string(const char* key, char* buffer,
                                                                 U16 length) {
    if (key == nullptr || buffer == nullptr) return E_MODULE_PARAMETER_NOT_FOUND;
    return Serve(
        this,
        "EN_MODULE_PARAMETER_STATUS SystemInfo::GetModuleParameter_string(const char*, char*, U16)",
        __LINE__, [&](const dictionary* d) {
            const char* v = ini::GetString(d, key, nullptr);
            if (v == nullptr) return false;
            // The last byte stays zero: a value as long as the buffer
            // or longer is cut, never left unterminated.
            std::memset(buffer, 0, length);
            if (length > 0) std::memcpy(buffer, v, std::min<size_t>(std::strlen(v), length - 1));
            return true;
        });
}

EN_MODULE_PARAMETER_STATUS SystemInfo::GetModuleParameter_int(const char* key, int* value,
                                                              int defaultValue) {
    if (key == nullptr || value == nullptr) return E_MODULE_PARAMETER_NOT_FOUND;
    // A stored -1 cannot be told from a missing key.
    return ServeNumber(
        this,
        "EN_MODULE_PARAMETER_STATUS SystemInfo::GetModuleParameter_int(const char*, int*, int)",
        __LINE__, ini::GetInt, key, value, defaultValue);
}

EN_MODULE_PARAMETER_STATUS SystemInfo::GetModuleParameter_bool(const char* key, int* value,
                                                               int defaultValue) {
    if (key == nullptr || value == nullptr) return E_MODULE_PARAMETER_NOT_FOUND;
    // A word the boolean reading does not know reads -1, so counts as missing.
    return ServeNumber(
        this,
        "EN_MODULE_PARAMETER_STATUS SystemInfo::GetModuleParameter_bool(const char*, int*, int)",
        __LINE__, ini::GetBool, key, value, defaultValue);
}

EN_MODULE_PARAMETER_STATUS SystemInfo::GetModuleParameter_U8array(const char* key, U8* buffer,
                                                                  U16 count) {
    if (key == nullptr || buffer == nullptr) return E_MODULE_PARAMETER_NOT_FOUND;
    // The reader clears the buffer before each lookup, so a key found in
    // neither file leaves it zero-filled.
    return Serve(
        this,
        "EN_MODULE_PARAMETER_STATUS SystemInfo::GetModuleParameter_U8array(const char*, U8*, U16)",
        __LINE__, [&](dictionary* d) { return iniparser_getU8array(d, key, count, buffer) != 0; });
}

void keyref::AddModuleKeys(std::vector<Entry>* out) {
    const char kFirst[] = "the first module parameter asked for";
    out->push_back(Text(Role::kModel, "module:m_pModuleDefaultName", Form::kPath)
                       .Names(Role::kModule)
                       .Sdk("GetModuleParameter_*", "the module defaults file")
                       .When(kFirst)
                       .Fatal(7182)
                       .Note("a file that does not load is fatal at 7186"));
    out->push_back(Text(Role::kModel, "module:m_pModuleName", Form::kPath)
                       .Names(Role::kModule)
                       .Sdk("GetModuleParameter_*", "the module file")
                       .When(kFirst)
                       .Fatal(7190)
                       .Note("a file that does not load is fatal at 7194"));
    const char kAsked[] = "a component asks for the key";
    const char kOrder[] = "looked for in the module file, then in the module defaults file";
    out->push_back(Text(Role::kModule, "<section>:<key>", Form::kText)
                       .Sdk("GetModuleParameter_string", "the caller's buffer (cut, terminated)")
                       .When(kAsked)
                       .Missing("E_MODULE_PARAMETER_NOT_FOUND")
                       .Note(kOrder));
    out->push_back(Integer(Role::kModule, "<section>:<key>", -1)
                       .Sdk("GetModuleParameter_int", "the caller's int")
                       .When(kAsked)
                       .Missing("the caller's default (a stored -1 counts as missing)")
                       .Note(kOrder));
    out->push_back(Boolean(Role::kModule, "<section>:<key>", -1)
                       .Sdk("GetModuleParameter_bool", "the caller's int")
                       .When(kAsked)
                       .Missing("the caller's default (so does a word that is not a boolean)")
                       .Note(kOrder));
    out->push_back(Text(Role::kModule, "<section>:<key>", Form::kByteList)
                       .Items(0, 10)
                       .Sdk("GetModuleParameter_U8array", "the caller's bytes")
                       .When(kAsked)
                       .Missing("the caller's bytes are 0")
                       .Note(std::string(kOrder) + "; decimal items up to 255"));
}
