// The rules are iniparser_load 4.1's, measured against Debian's build and
// held to it by the differential fuzz target; the comments name the
// library's own steps where a rule only makes sense through them.
#include "IniReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "IniAccess.h"
#include "IniHash.h"
#include "IniparserCompat.h"
#include "TestSeams.h"

namespace ini {

namespace {

using seams::g_loadHook;

// The library's character tests, through the C library as it calls them
// (plain char to int), taken once: the set never changes its locale.
struct Chars {
    char lower[256];
    bool space[256];
    Chars() {
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            lower[i] = static_cast<char>(std::tolower(static_cast<int>(c)));
            space[i] = std::isspace(static_cast<int>(c)) != 0;
        }
    }
    bool Space(char c) const { return space[static_cast<unsigned char>(c)]; }
    char Lower(char c) const { return lower[static_cast<unsigned char>(c)]; }
};

const Chars& kChars() {
    static const Chars chars;
    return chars;
}

unsigned MixAll(unsigned hash, const std::string& s) {
    for (char c : s) hash = Mix(hash, c);
    return hash;
}

// The dictionary under construction, in the storage it is handed over in:
// slots in the order keys first appear (the library fills slot n with the
// n-th new key and never removes one while loading), found again through an
// index instead of a scan. Every block comes from malloc, so that
// iniparser_freedict frees it.
class Slots {
public:
    ~Slots() {
        for (size_t i = 0; i < n_; ++i) {
            std::free(key_[i]);
            std::free(val_[i]);
        }
        std::free(key_);
        std::free(val_);
        std::free(hash_);
    }

    // Storage for at most `most` entries: every line of the file could hold one.
    bool Reserve(size_t most) {
        cap_ = 128;
        while (cap_ < most) cap_ *= 2;
        key_ = static_cast<char**>(std::calloc(cap_, sizeof(char*)));
        val_ = static_cast<char**>(std::calloc(cap_, sizeof(char*)));
        hash_ = static_cast<unsigned*>(std::calloc(cap_, sizeof(unsigned)));
        lines_.reserve(most);
        size_t places = 256;
        while (places < most * 2) places *= 2;
        index_.assign(places, Place{0, -1});
        mask_ = places - 1;
        return key_ != nullptr && val_ != nullptr && hash_ != nullptr;
    }

    bool Set(const char* key, size_t keyLen, unsigned hash, const char* value, size_t valueLen,
             bool hasValue, int line) {
        size_t i = hash & mask_;
        for (; index_[i].slot >= 0; i = (i + 1) & mask_) {
            if (index_[i].hash != hash) continue;
            const size_t slot = static_cast<size_t>(index_[i].slot);
            if (std::strncmp(key, key_[slot], keyLen) != 0 || key_[slot][keyLen] != '\0') continue;
            char* v = hasValue ? Dup(value, valueLen) : nullptr;
            if (hasValue && v == nullptr) return false;
            std::free(val_[slot]);
            val_[slot] = v;
            lines_[slot] = line;
            return true;
        }
        if (n_ == cap_ || n_ * 2 >= index_.size()) return false;  // more entries than lines
        char* k = Dup(key, keyLen);
        char* v = hasValue ? Dup(value, valueLen) : nullptr;
        if (k == nullptr || (hasValue && v == nullptr)) {
            std::free(k);
            std::free(v);
            return false;
        }
        index_[i] = {hash, static_cast<int32_t>(n_)};
        key_[n_] = k;
        val_[n_] = v;
        hash_[n_] = hash;
        lines_.push_back(line);
        ++n_;
        return true;
    }

    // The dictionary as dictionary_new and dictionary_set leave it: storage
    // of 128 slots doubled until the keys fit.
    dictionary* Take(std::vector<int>* lines) {
        size_t size = 128;
        while (size < n_) size *= 2;
        auto* d = static_cast<dictionary*>(std::calloc(1, sizeof(dictionary)));
        if (d == nullptr) return nullptr;
        if (size < cap_) {  // shrinking keeps the blocks where they are
            key_ = static_cast<char**>(Shrink(key_, size * sizeof(char*)));
            val_ = static_cast<char**>(Shrink(val_, size * sizeof(char*)));
            hash_ = static_cast<unsigned*>(Shrink(hash_, size * sizeof(unsigned)));
        }
        d->n = static_cast<int>(n_);
        d->size = static_cast<ssize_t>(size);
        d->key = key_;
        d->val = val_;
        d->hash = hash_;
        key_ = val_ = nullptr;
        hash_ = nullptr;
        n_ = 0;
        *lines = std::move(lines_);
        return d;
    }

private:
    static char* Dup(const char* s, size_t n) {
        char* p = static_cast<char*>(std::malloc(n + 1));
        if (p == nullptr) return nullptr;
        std::memcpy(p, s, n);
        p[n] = '\0';
        return p;
    }

    static void* Shrink(void* block, size_t bytes) {
        void* p = std::realloc(block, bytes);
        return p != nullptr ? p : block;
    }

    char** key_ = nullptr;
    char** val_ = nullptr;
    unsigned* hash_ = nullptr;
    size_t n_ = 0, cap_ = 0;
    std::vector<int> lines_;
    // Open addressing; the hash beside the slot spares a look at the slot.
    struct Place {
        unsigned hash;
        int32_t slot;  // -1: empty
    };
    std::vector<Place> index_;
    size_t mask_ = 0;
};

class Parser {
public:
    Parser(Reading* out, bool withOccurrences) : out_(out), withOccurrences_(withOccurrences) {}

    void Run(const char* data, size_t size) {
        // A line holds one entry at most.
        size_t lines = 1;
        for (const char* p = data;
             (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - data)))) != nullptr;
             ++p)
            ++lines;
        if (!slots_.Reserve(lines)) {
            outOfMemory_ = true;
            return;
        }
        std::string joined;  // a line continued with '\': the text before the '\'
        int lineNo = 0, groupLine = 0;
        size_t groupBegin = 0;
        for (size_t pos = 0; pos < size;) {
            // One read of fgets: up to and with the next '\n', or to the end.
            const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
            const size_t chunkEnd = nl != nullptr ? static_cast<size_t>(nl - data) + 1 : size;
            const char* chunk = data + pos;
            const size_t chunkSize = chunkEnd - pos;
            const size_t chunkBegin = pos;
            pos = chunkEnd;
            ++lineNo;
            if (joined.empty()) {
                groupLine = lineNo;
                groupBegin = chunkBegin;
            }
            // The library measures the line with strlen: a NUL ends it.
            const char* nul = static_cast<const char*>(std::memchr(chunk, '\0', chunkSize));
            const size_t counted = nul != nullptr ? static_cast<size_t>(nul - chunk) : chunkSize;
            const size_t length = joined.size() + counted;
            if (length <= 1) continue;  // skipped whole, a pending '\' line stays pending
            const bool atEnd = chunkEnd == size && chunk[chunkSize - 1] != '\n';
            const char lastChar = counted > 0 ? chunk[counted - 1] : joined.back();
            if (lastChar != '\n' && !atEnd) {
                // Only a NUL gets here once lines have no limit; the library
                // takes it for a line too long and fails the whole file.
                out_->problems.push_back({lineNo, "NUL byte", std::string()});
                failedHard_ = true;
                return;
            }
            const char* line = chunk;
            size_t n = counted;
            if (!joined.empty()) {
                joined.append(chunk, counted);
                line = joined.data();
                n = joined.size();
            }
            const size_t fromChunk = n - counted;  // bytes of line before this chunk
            while (n > 0 && (line[n - 1] == '\n' || chars_.Space(line[n - 1]))) --n;
            if (n > 0 && line[n - 1] == '\\') {
                if (line == joined.data())
                    joined.resize(n - 1);
                else
                    joined.assign(line, n - 1);
                continue;
            }
            const size_t end = chunkBegin + (n > fromChunk ? n - fromChunk : 0);
            Line(line, n, groupLine, lineNo, groupBegin, end);
            joined.clear();
        }
        out_->physicalLines = lineNo;
        // A '\' on the last line continues into nothing: the library drops it.
    }

    bool Failed() const { return failedHard_ || !out_->problems.empty(); }
    Slots& slots() { return slots_; }
    bool OutOfMemory() const { return outOfMemory_; }

private:
    // One line as iniparser_line sees it: blanks at the end already cut.
    void Line(const char* text, size_t n, int line, int lastLine, size_t begin, size_t end) {
        size_t s = 0;
        while (s < n && chars_.Space(text[s])) ++s;
        const char* l = text + s;
        const size_t len = n - s;
        if (len == 0 || l[0] == '#' || l[0] == ';') return;
        if (l[0] == '[' && l[len - 1] == ']') {
            const char* close = static_cast<const char*>(std::memchr(l + 1, ']', len - 1));
            if (close == l + 1) {
                // "[]": the scan of the name fails and the section keeps its
                // old name, which the lower-casing then cuts to len - 1.
                Strip(&section_);
                Strip(&sectionWritten_);
                if (section_.size() > len - 1) section_.resize(len - 1);
                if (sectionWritten_.size() > len - 1) sectionWritten_.resize(len - 1);
            } else {
                sectionWritten_.assign(l + 1, static_cast<size_t>(close - l - 1));
                Strip(&sectionWritten_);
                section_ = Lowered(sectionWritten_);
            }
            sectionHash_ = MixAll(0, section_);
            Store(section_, Finish(sectionHash_), nullptr, 0, false, line);
            sectionHash_ = Mix(sectionHash_, ':');
            if (withOccurrences_) {
                Occurrence o = Place(text, n, line, lastLine, begin, end);
                o.section = true;
                o.key = section_;
                o.valueBegin = o.valueEnd = n;
                out_->occurrences.push_back(std::move(o));
            }
            return;
        }
        const char* eq = static_cast<const char*>(std::memchr(l, '=', len));
        if (eq == nullptr || eq == l) {
            out_->problems.push_back({line, "syntax error", std::string(text, n)});
            return;
        }
        size_t keyLen = static_cast<size_t>(eq - l);
        while (keyLen > 0 && chars_.Space(l[keyLen - 1])) --keyLen;
        size_t p = static_cast<size_t>(eq - l) + 1;
        while (p < len && chars_.Space(l[p])) ++p;

        size_t vb = p, ve = p;        // the value stored
        size_t spanB = p, spanE = p;  // the value as written
        const char c = p < len ? l[p] : '\0';
        if ((c == '"' || c == '\'') && p + 1 < len && l[p + 1] != c) {
            // key = "value" (or '...'): everything up to the next quote of
            // the same kind, or to the end when there is none; blanks kept.
            vb = p + 1;
            const char* q = static_cast<const char*>(std::memchr(l + vb, c, len - vb));
            ve = q != nullptr ? static_cast<size_t>(q - l) : len;
            spanE = q != nullptr ? ve + 1 : len;
        } else if (p < len && c != ';' && c != '#') {
            // key = value: up to a ';' or '#', blanks cut; "" and '' are empty.
            ve = p;
            while (ve < len && l[ve] != ';' && l[ve] != '#') ++ve;
            while (ve > p && chars_.Space(l[ve - 1])) --ve;
            spanE = ve;
            if (ve - p == 2 && l[p] == l[p + 1] && (l[p] == '"' || l[p] == '\'')) ve = vb;
        }
        // key =, key = ;... and key = #... hold an empty value.
        std::string& key = key_;
        key.resize(section_.size() + 1 + keyLen);
        char* out = &key[0];
        std::memcpy(out, section_.data(), section_.size());
        out += section_.size();
        *out++ = ':';
        unsigned hash = sectionHash_;
        const char* lower = chars_.lower;
        for (size_t i = 0; i < keyLen; ++i) {
            const char c = lower[static_cast<unsigned char>(l[i])];
            out[i] = c;
            hash = Mix(hash, c);
        }
        Store(key, Finish(hash), l + vb, ve - vb, true, line);
        if (withOccurrences_) {
            Occurrence o = Place(text, n, line, lastLine, begin, end);
            o.key = key;
            o.written.assign(l, keyLen);
            o.value.assign(l + vb, ve - vb);
            o.valueBegin = s + spanB;
            o.valueEnd = s + spanE;
            out_->occurrences.push_back(std::move(o));
        }
    }

    Occurrence Place(const char* text, size_t n, int line, int lastLine, size_t begin, size_t end) {
        Occurrence o;
        o.sectionWritten = sectionWritten_;
        o.line = line;
        o.lastLine = lastLine;
        o.begin = begin;
        o.end = end;
        o.text.assign(text, n);
        return o;
    }

    void Store(const std::string& key, unsigned hash, const char* v, size_t n, bool hasValue,
               int line) {
        if (!outOfMemory_ && !slots_.Set(key.data(), key.size(), hash, v, n, hasValue, line))
            outOfMemory_ = true;
    }

    void Strip(std::string* s) const {
        size_t a = 0, b = s->size();
        while (a < b && chars_.Space((*s)[a])) ++a;
        while (b > a && chars_.Space((*s)[b - 1])) --b;
        *s = s->substr(a, b - a);
    }

    std::string Lowered(const std::string& s) const {
        std::string out(s);
        for (char& ch : out) ch = chars_.Lower(ch);
        return out;
    }

    Reading* out_;
    bool withOccurrences_;
    const Chars& chars_ = kChars();
    Slots slots_;
    std::string section_, sectionWritten_, key_;
    unsigned sectionHash_ = Mix(0, ':');  // of "section:", for keys before any section ":"
    bool failedHard_ = false;
    bool outOfMemory_ = false;
};

}  // namespace

Reading Parse(const char* data, size_t size, bool withOccurrences) {
    Reading r;
    Parser parser(&r, withOccurrences);
    parser.Run(data, size);
    if (parser.OutOfMemory()) r.problems.push_back({0, "out of memory", std::string()});
    if (!parser.Failed()) r.dict = parser.slots().Take(&r.lines);
    if (r.dict == nullptr && r.problems.empty())
        r.problems.push_back({0, "out of memory", std::string()});
    return r;
}

namespace {

// Reads the regular file open on fd whole; closes fd. *err gets the errno
// of what failed (EISDIR or EINVAL for what is not a regular file, EFBIG
// past the cap).
bool ReadOpen(int fd, std::string* bytes, std::string* why, int* err = nullptr) {
    struct stat st;
    auto fail = [&](int e, const std::string& reason) {
        if (why != nullptr) *why = reason;
        if (err != nullptr) *err = e;
        close(fd);
        return false;
    };
    if (fstat(fd, &st) != 0) return fail(errno, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > files::kMaxConfigFileSize)
        return fail(EFBIG, "larger than " + std::to_string(files::kMaxConfigFileSize) + " bytes");
    // The bytes it holds as fstat saw it, straight into place: files are
    // replaced by rename, never grown in place, so that is the whole file.
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    while (have < bytes->size()) {
        const ssize_t got = read(fd, &(*bytes)[have], bytes->size() - have);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno, std::strerror(errno));
        }
        have += static_cast<size_t>(got);
    }
    bytes->resize(have);
    close(fd);
    return true;
}

}  // namespace

// O_NONBLOCK: opening a FIFO must not wait for a writer.
bool ReadBytes(const std::string& realPath, std::string* bytes, std::string* why) {
    const int fd = open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why != nullptr) *why = std::strerror(errno);
        return false;
    }
    return ReadOpen(fd, bytes, why);
}

Reading ReadFile(const std::string& realPath, bool withOccurrences, std::string* why) {
    std::string bytes;
    if (!ReadBytes(realPath, &bytes, why)) return Reading();
    return Parse(bytes.data(), bytes.size(), withOccurrences);
}

std::string ProblemText(const std::string& realPath, const Reading& r) {
    std::string out;
    for (const Reading::Problem& p : r.problems) {
        out += "iniparser: " + p.what + " in " + realPath;
        if (p.line > 0) out += " (" + std::to_string(p.line) + ")";
        out += p.text.empty() ? std::string("\n") : ":\n-> " + p.text + "\n";
    }
    return out;
}

dictionary* Load(const char* path) { return Load(path, nullptr); }

dictionary* Load(const char* path, LoadFailure* failure) {
    if (path == nullptr) {
        if (failure != nullptr) *failure = LoadFailure{ENOENT, std::string()};
        return nullptr;
    }
    std::string real, why, bytes;
    int err = 0;
    const int fd = files::OpenBoardFile(path, O_RDONLY | O_NONBLOCK, &real);
    if (LoadHook hook = g_loadHook.load()) hook(real.c_str());
    Reading r;
    if (fd < 0) {
        err = errno;
        why = std::strerror(err);
    } else if (ReadOpen(fd, &bytes, &why, &err)) {
        r = Parse(bytes.data(), bytes.size(), false);
        // Memory running out while parsing says nothing about the file.
        for (const Reading::Problem& p : r.problems)
            if (p.what == "out of memory") err = ENOMEM;
    }
    // The library's own words, on stderr as iniparser writes them.
    if (r.dict == nullptr) {
        const std::string text = r.problems.empty() ? "iniparser: cannot open " + real +
                                                          (why.empty() ? "" : ": " + why) + "\n"
                                                    : ProblemText(real, r);
        std::fputs(text.c_str(), stderr);
        if (failure != nullptr) {
            failure->error = err;
            failure->bytes = err == 0 ? std::move(bytes) : std::string();
        }
    }
    if (Watcher* w = CurrentWatcher()) w->Loaded(path, r.dict, r.lines);
    return r.dict;
}

}  // namespace ini
