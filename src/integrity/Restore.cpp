// Repairs on evidence: what reading a file of the set shows, and a file
// replaced by its backup with its damaged bytes kept beside the backup.
//
// A file is damaged only when it was read whole and fails its trailer or
// does not parse. A file that could not be opened or read (EIO, EMFILE,
// ENOMEM, ...) may be whole and newer than its backup: nothing is copied
// over it.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "IniAccess.h"
#include "IniReader.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "integrity/Integrity.h"

namespace integrity {
namespace {

bool Parses(const std::string& bytes, int* err) {
    ini::Reading r = ini::Parse(bytes.data(), bytes.size(), false);
    for (const ini::Reading::Problem& p : r.problems)
        if (p.what == "out of memory") *err = ENOMEM;
    if (r.dict == nullptr) return false;
    iniparser_freedict(r.dict);
    return true;
}

}  // namespace

Evidence Examine(const char* path, bool withTrailer, const Evidence* sameAs,
                 const files::FolderOf* folder) {
    Evidence e;
    const int fd = folder != nullptr
                       ? files::OpenInFolder(*folder, path, O_RDONLY | O_NONBLOCK, &e.real)
                       : files::OpenBoardFile(path, O_RDONLY | O_NONBLOCK, &e.real);
    if (fd < 0) {
        e.error = errno;
        e.state = e.error == ENOENT ? Evidence::kMissing : Evidence::kUnreadable;
        return e;
    }
    e.error = ini::ReadWhole(fd, &e.bytes);
    // Over the cap: refused from its size, in the loads' words.
    if (e.error == EFBIG)
        std::fprintf(stderr, "iniparser: %s\n", files::TooLargeReason(e.real).c_str());
    const bool judged = sameAs != nullptr &&
                        (sameAs->state == Evidence::kValid || sameAs->state == Evidence::kDamaged);
    if (e.error == 0 && judged && e.bytes == sameAs->bytes) {
        // The same bytes pass and parse alike (a backup that is its file's copy).
        e.state = sameAs->state;
        e.what = sameAs->what;
    } else if (e.error == 0) {
        if (withTrailer && !trailer::Passes(e.bytes)) {
            e.state = Evidence::kDamaged;
            e.what = "fails its check";
        } else if (!ini::ParsedBefore(e.real, e.bytes) && !Parses(e.bytes, &e.error)) {
            e.state = Evidence::kDamaged;
            e.what = "does not load";
        } else {
            e.state = Evidence::kValid;
        }
    }
    if (e.error != 0) {
        e.state = Evidence::kUnreadable;
        e.bytes.clear();
    }
    return e;
}

std::string Evidence::Reason() const {
    switch (state) {
        case kValid:
            return "is valid";
        case kDamaged:
            return what;
        case kMissing:
            return "is missing";
        case kUnreadable:
            break;
    }
    return std::string("cannot be read (") + std::strerror(error) + ")";
}

std::string DamagedCopyPath(const std::string& backupReal) { return backupReal + ".damaged"; }

bool RestoreFile(const std::string& file, const std::string& backup, const Evidence& fileSeen,
                 const Evidence& backupSeen) {
    const std::string fileReal = files::BoardPath(file.c_str());
    const std::string backupReal = files::BoardPath(backup.c_str());
    const bool damaged = fileSeen.state == Evidence::kDamaged;
    const std::string keep = DamagedCopyPath(backupReal);
    if (files::WriterDryRun()) {
        if (damaged)
            std::printf("the start-up would restore %s from %s (it %s), keeping it in %s\n",
                        fileReal.c_str(), backupReal.c_str(), fileSeen.what.c_str(), keep.c_str());
        else
            std::printf("the start-up would restore %s from %s (it is missing)\n", fileReal.c_str(),
                        backupReal.c_str());
        return true;
    }
    // What a person wrote never goes without a trace: the bytes judged
    // damaged are kept first, or nothing is replaced.
    std::string error;
    if (damaged && !files::ReplaceFileAtomically(keep, fileSeen.bytes, &error)) {
        std::printf("ERROR: %s %s, but its bytes cannot be kept in %s (%s): it is not restored.\n",
                    fileReal.c_str(), fileSeen.what.c_str(), keep.c_str(), error.c_str());
        return false;
    }
    // Only while the backup is still what passed and the file still what was
    // judged: a concurrent edit or repair may have settled it already.
    const bool copied =
        CopyFile(backupReal, fileReal, [&](const std::string& source, const std::string* dest) {
            if (source != backupSeen.bytes) return false;
            return damaged ? dest != nullptr && *dest == fileSeen.bytes : dest == nullptr;
        });
    if (copied && damaged)
        std::printf("%s %s: restored from %s; the damaged file is kept in %s\n", fileReal.c_str(),
                    fileSeen.what.c_str(), backupReal.c_str(), keep.c_str());
    return copied;
}

dictionary* RestoreAndLoad(const char* path, int kind, const ini::LoadFailure& failure) {
    if (path == nullptr || kind < 1 || kind > 5 || std::strchr(path, '/') == nullptr)
        return nullptr;
    if (failure.error != 0 && failure.error != ENOENT) return nullptr;
    // A name that leads out of the tree names no file of it to restore
    // (BoardPath says so); its backup's name, made from the base name
    // alone, would be copied to nowhere.
    if (files::BoardPath(path).empty()) return nullptr;
    const std::string backup = BackupPath(path, kind);
    // The backup must pass its check and load itself, or copying it gains
    // nothing and loses the file.
    const Evidence backupSeen = Examine(backup.c_str(), true);
    if (backupSeen.state != Evidence::kValid) {
        std::printf("ERROR: %s %s, and its backup %s %s: nothing is restored.\n",
                    files::BoardFile(path).c_str(),
                    failure.error == ENOENT ? "is missing" : "does not load",
                    backupSeen.real.c_str(), backupSeen.Reason().c_str());
        return nullptr;
    }
    Evidence fileSeen;
    fileSeen.real = files::BoardPath(path);
    if (failure.error == ENOENT) {
        fileSeen.state = Evidence::kMissing;
        fileSeen.error = ENOENT;
    } else {
        fileSeen.state = Evidence::kDamaged;
        fileSeen.what = "does not load";
        fileSeen.bytes = failure.bytes;
    }
    if (!RestoreFile(path, backup, fileSeen, backupSeen)) return nullptr;
    if (!files::WriterDryRun()) SyncFiles();
    // A dry run goes on with what the set would load: the backup's bytes.
    return ini::Load(files::WriterDryRun() ? backup.c_str() : path);
}

}  // namespace integrity
