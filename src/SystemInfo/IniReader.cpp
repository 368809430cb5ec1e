// The rules are iniparser_load 4.1's, measured against Debian's build and
// held to it by the differential fuzz target; the comments name the
// library's own steps where a rule only makes sense through them.
#include "IniReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "ByteScan.h"
#include "IniAccess.h"
#include "IniHash.h"
#include "IniSlots.h"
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
    bool asciiLower = true;  // tolower changes 'A' to 'Z' alone, as in "C"
    Chars() {
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            lower[i] = static_cast<char>(std::tolower(static_cast<int>(c)));
            space[i] = std::isspace(static_cast<int>(c)) != 0;
            const int ascii = i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i;
            if (static_cast<unsigned char>(lower[i]) != ascii) asciiLower = false;
        }
    }
    bool Space(char c) const { return space[static_cast<unsigned char>(c)]; }
    char Lower(char c) const { return lower[static_cast<unsigned char>(c)]; }
};

const Chars& kChars() {
    static const Chars chars;
    return chars;
}

using slots::IndexHash;
using slots::Key;
using slots::kNoSection;
using slots::kWhole;
using slots::LowerAscii;
using slots::PutWord;
using slots::Slots;

// What the parser keeps of the lines besides the dictionary; kFind keeps the
// last line of one key and builds no dictionary at all.
enum class Detail { kNone, kAll, kLastOf, kFind };

// Each key holds a copy of its section's name, so a long name over many
// keys takes many times the file's size. A file whose keys repeat names
// the INI library could never read (1 KiB or longer: past its line) more
// than half its size (plus 64 KiB), or repeat any names more than four
// times its size (plus 16 MiB, beyond any file that library reads in
// reasonable time), does not load.
constexpr size_t kLongName = 1024;
constexpr size_t kLongRoom = 64 * 1024;
constexpr size_t kRepeatRoom = 16u << 20;
// The entries a file will likely hold: a key line has a '=', a section line
// a '[', and each a line of its own. A sixteenth of its size at most: room
// the file will not use costs little next to it.
size_t ExpectedKeys(const char* data, size_t size) {
    size_t eq = 0, nl = 0, at = 0;
    // Blocks of a fixed size, counted in bytes: a loop whose count is known
    // and a multiple of any vector's lanes runs on many bytes at once even
    // where the compiler vectorizes only such loops (GCC at -O2).
    constexpr size_t kBlock = 240;
    for (; size - at >= kBlock; at += kBlock) {
        unsigned char e = 0, n = 0;
        for (size_t i = 0; i < kBlock; ++i) {
            e += (data[at + i] == '=') + (data[at + i] == '[');
            n += data[at + i] == '\n';
        }
        eq += e;
        nl += n;
    }
    for (; at < size; ++at) {
        eq += (data[at] == '=') + (data[at] == '[');
        nl += data[at] == '\n';
    }
    return std::min({eq, nl + 1, size / 16});
}

// Section names shorter than this stand, with their ':', before each key in
// its scratch, so that the key's block takes "section:key" in one copy.
constexpr size_t kPrefixMax = 64;

// Scratch of a line is given back past this size.
constexpr size_t kKeepScratch = 64 * 1024;

// Scratch for one key, within the parser for keys of ordinary length: a
// parse takes no block of the size its keys' blocks have, so the allocator
// holds them as it would without the parse's own.
class KeyScratch {
public:
    // Room for n bytes, the first keep of them as they were.
    char* Room(size_t n, size_t keep) {
        if (big_.empty() && n <= sizeof small_) return small_;
        if (big_.empty()) big_.assign(small_, std::min(keep, sizeof small_));
        if (big_.size() < n) big_.resize(n);
        return &big_[0];
    }

private:
    char small_[64] = {};
    std::string big_;
};

class Parser {
public:
    Parser(Reading* out, Detail detail, const std::string* only)
        : out_(out), detail_(detail), only_(only) {}
    ~Parser() { std::free(name_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void Run(const char* data, size_t size) {
        if (detail_ != Detail::kFind && !slots_.Init(ExpectedKeys(data, size))) {
            outOfMemory_ = true;
            return;
        }
        // Key lines wait to be stored only where their index places would
        // come from memory; a smaller index stays in the cache.
        lookAhead_ = detail_ == Detail::kNone && slots_.Large();
        Prefix();  // keys before any section: ":key"
        longLimit_ = size / 2 + kLongRoom;
        repeatLimit_ = 4 * size + kRepeatRoom;
        // The library measures each line with strlen: a NUL ends it. Files
        // rarely hold one, so one look over the whole file spares a look
        // per line.
        const char* nulAt = static_cast<const char*>(std::memchr(data, '\0', size));
        size_t nextNul = nulAt != nullptr ? static_cast<size_t>(nulAt - data) : size;
        std::string& joined = joined_;  // a line continued with '\': the text before the '\'
        // In locals: a store through a char* could change any member, which
        // would be loaded again for every byte looked at.
        const Chars& chars = chars_;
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
            size_t counted = chunkSize;
            if (nextNul < chunkEnd) {
                counted = nextNul - chunkBegin;
                nulAt =
                    static_cast<const char*>(std::memchr(data + chunkEnd, '\0', size - chunkEnd));
                nextNul = nulAt != nullptr ? static_cast<size_t>(nulAt - data) : size;
            }
            const size_t length = joined.size() + counted;
            if (length <= 1) continue;  // skipped whole, a pending '\' line stays pending
            const bool atEnd = chunkEnd == size && chunk[chunkSize - 1] != '\n';
            const char lastChar = counted > 0 ? chunk[counted - 1] : joined.back();
            if (lastChar != '\n' && !atEnd) {
                // Only a NUL gets here once lines have no limit; the library
                // takes it for a line too long and fails the whole file.
                Flush();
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
            while (n > 0 && (line[n - 1] == '\n' || chars.Space(line[n - 1]))) --n;
            if (n > 0 && line[n - 1] == '\\') {
                if (line == joined.data())
                    joined.resize(n - 1);
                else
                    joined.assign(line, n - 1);
                continue;
            }
            const size_t end = chunkBegin + (n > fromChunk ? n - fromChunk : 0);
            readEnd_ = line == chunk ? data + size : line + n;
            Line(line, n, groupLine, lineNo, groupBegin, end);
            if (!joined.empty()) {
                joined.clear();
                if (joined.capacity() > kKeepScratch) std::string().swap(joined);
            }
        }
        Flush();
        out_->physicalLines = lineNo;
        // A '\' on the last line continues into nothing: the library drops it.
    }

    bool Failed() const { return failedHard_ || !out_->problems.empty(); }
    // Whether, with no dictionary built, the bytes of section names a full
    // parse would copy or compare might reach its bound: each key line
    // counts its section's name once. A key line counts more only when it
    // meets another key of the same size and both its hashes, one of them
    // seeded per process; half the bound leaves room for that.
    bool NearBound() const { return 2 * bound_ > repeatLimit_ || 2 * boundLong_ > longLimit_; }
    Slots& slots() { return slots_; }
    bool OutOfMemory() const { return outOfMemory_; }

private:
    // One line as iniparser_line sees it: blanks at the end already cut.
    void Line(const char* text, size_t n, int line, int lastLine, size_t begin, size_t end) {
        const Chars& chars = chars_;
        size_t s = 0;
        while (s < n && chars.Space(text[s])) ++s;
        const char* l = text + s;
        const size_t len = n - s;
        if (len == 0 || l[0] == '#' || l[0] == ';') return;
        if (l[0] == '[' && l[len - 1] == ']') {
            Section(l, len, line);
            if (Wanted(section_, sectionLen_, false, "", 0)) {
                Occurrence& o = Place(text, n, line, lastLine, begin, end);
                o.section = true;
                o.key.assign(section_, sectionLen_);
                o.valueBegin = o.valueEnd = n;
            }
            return;
        }
        // Bytes past the line that may be read (the file's own).
        const size_t room = static_cast<size_t>(readEnd_ - l);
        const size_t eqAt = scan::FirstOf(l, len, room, '=', '=');
        const char* eq = eqAt < len ? l + eqAt : nullptr;
        if (eq == nullptr || eq == l) {
            Flush();
            out_->problems.push_back({line, "syntax error", std::string(text, n)});
            return;
        }
        size_t keyLen = static_cast<size_t>(eq - l);
        while (keyLen > 0 && chars.Space(l[keyLen - 1])) --keyLen;
        // A plain load's line of the file itself waits to be stored; a
        // joined line's text does not stay.
        Ahead* ahead = nullptr;
        KeyScratch* keyText = nullptr;
        size_t prefix = 0;  // bytes of "section:" before the key
        if (lookAhead_ && text != joined_.data()) {
            ahead = &RoomAhead();
            keyText = &ahead->lowered;
        } else {
            Flush();
            keyText = &keyText_[keyFlip_ ^= 1];  // the last key's stays
            prefix = prefix_;
        }
        // The key is lower-cased once, hashed both ways on the way.
        // Room for a whole last word (longer from an earlier key).
        char* const scratch = keyText->Room(prefix + keyLen + 8, prefix);
        char* lowered = scratch + prefix;
        const char* lower = chars.lower;
        unsigned hash = 0;
        uint32_t place = 0;
        if (detail_ == Detail::kFind) {
            // The lookup compares keys and stores no hash.
            for (size_t i = 0; i < keyLen; ++i)
                lowered[i] = lower[static_cast<unsigned char>(l[i])];
        } else {
            IndexHash seeded = sectionIndexHash_;
            size_t i = 0;
            if (chars.asciiLower) {
                for (; i + 8 <= keyLen; i += 8) {
                    const uint64_t w = LowerAscii(slots::Word(l + i));
                    PutWord(lowered + i, w);
                    seeded.Eight(w);
                }
                // The bytes go on past the key (its '=' at least), so the
                // last word can mostly be read whole and cut.
                if (i < keyLen && i + 8 <= room) {
                    const size_t left = keyLen - i;
                    const uint64_t w =
                        LowerAscii(slots::Word(l + i)) & ((uint64_t{1} << (8 * left)) - 1);
                    PutWord(lowered + i, w);
                    seeded.Some(w, left);
                    i = keyLen;
                }
            }
            for (; i + 8 <= keyLen; i += 8) {
                uint64_t w = 0;
                for (size_t j = 0; j < 8; ++j) {
                    const char ch = lower[static_cast<unsigned char>(l[i + j])];
                    lowered[i + j] = ch;
                    w |= static_cast<uint64_t>(static_cast<unsigned char>(ch)) << (8 * j);
                }
                seeded.Eight(w);
            }
            for (; i < keyLen; ++i) {
                const char ch = lower[static_cast<unsigned char>(l[i])];
                lowered[i] = ch;
                seeded.Byte(ch);
            }
            // The library's hash goes byte after byte; keys that follow each
            // other mostly begin alike, so it resumes where this key leaves
            // the last one's lower-cased bytes.
            const size_t same = SameStart(lowered, keyLen);
            if (lastHashes_.size() <= keyLen) lastHashes_.resize(keyLen + 1);
            unsigned* hashes = lastHashes_.data();
            hash = hashes[same];
            for (i = same; i < keyLen; ++i) {
                hash = Mix(hash, lowered[i]);
                hashes[i + 1] = hash;
            }
            lastKey_ = lowered;
            lastKeyLen_ = keyLen;
            place = seeded.Value();
            slots_.Prefetch(place);
        }
        const Key key{prefix != 0 ? scratch : section_,
                      sectionLen_,
                      true,
                      lowered,
                      keyLen,
                      sectionId_ == kWhole ? kNoSection : sectionId_};
        size_t p = static_cast<size_t>(eq - l) + 1;
        while (p < len && chars.Space(l[p])) ++p;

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
            ve = p + scan::FirstOf(l + p, len - p, room - p, ';', '#');
            while (ve > p && chars.Space(l[ve - 1])) --ve;
            spanE = ve;
            if (ve - p == 2 && l[p] == l[p + 1] && (l[p] == '"' || l[p] == '\'')) ve = vb;
        }
        // key =, key = ;... and key = #... hold an empty value.
        if (ahead != nullptr) {
            ahead->key = key;
            ahead->seeded = place;
            ahead->hash = Finish(hash);
            ahead->value = l + vb;
            ahead->valueLen = ve - vb;
            ahead->line = line;
            ++aheadCount_;
            return;
        }
        Store(key, place, Finish(hash), l + vb, ve - vb, true, line);
        if (detail_ != Detail::kNone && Wanted(section_, sectionLen_, true, lowered, keyLen)) {
            Occurrence& o = Place(text, n, line, lastLine, begin, end);
            o.key.reserve(key.Size());
            o.key.assign(section_, sectionLen_);
            o.key += ':';
            o.key.append(lowered, keyLen);
            o.written.assign(l, keyLen);
            o.value.assign(l + vb, ve - vb);
            o.valueBegin = s + spanB;
            o.valueEnd = s + spanE;
        }
    }

    // A section line: the name the following keys take, stored as an entry
    // of its own; the name then lives in that entry.
    void Section(const char* l, size_t len, int line) {
        Flush();
        const char* close = static_cast<const char*>(std::memchr(l + 1, ']', len - 1));
        size_t length;
        if (close == l + 1) {
            // "[]": the scan of the name fails and the section keeps its
            // old name, which the lower-casing then cuts to len - 1.
            size_t a = 0, b = sectionLen_;
            while (a < b && chars_.Space(section_[a])) ++a;
            while (b > a && chars_.Space(section_[b - 1])) --b;
            length = std::min(b - a, len - 1);
            // The old name may be the scratch itself (then it has room).
            if (section_ != name_ && !NameRoom(length)) return RanOut();
            std::memmove(name_, section_ + a, length);
            if (detail_ != Detail::kNone) {
                Strip(&sectionWritten_);
                if (sectionWritten_.size() > len - 1) sectionWritten_.resize(len - 1);
            }
        } else {
            size_t a = 1, b = static_cast<size_t>(close - l);
            while (a < b && chars_.Space(l[a])) ++a;
            while (b > a && chars_.Space(l[b - 1])) --b;
            length = b - a;
            if (!NameRoom(length)) return RanOut();
            for (size_t i = a; i < b; ++i) name_[i - a] = chars_.Lower(l[i]);
            if (detail_ != Detail::kNone) sectionWritten_.assign(l + a, b - a);
        }
        unsigned hash = 0;
        for (size_t i = 0; i < length; ++i) hash = Mix(hash, name_[i]);
        IndexHash seeded;
        seeded.Add(name_, length);
        // A new name takes the scratch as it is; keys then point at the
        // stored name. Past a failure (the file will not load) they point
        // at the scratch, which then stays until the next section.
        const long slot = Store(Key{name_, length, false, "", 0, kWhole}, seeded.Value(),
                                Finish(hash), nullptr, 0, false, line, &name_);
        if (name_ == nullptr) nameRoom_ = 0;
        if (slot >= 0) {
            section_ = slots_.KeyText(static_cast<size_t>(slot));
            sectionId_ = static_cast<uint32_t>(slot);
            if (nameRoom_ > kKeepScratch) {
                std::free(name_);
                name_ = nullptr;
                nameRoom_ = 0;
            }
        } else {
            section_ = name_ != nullptr ? name_ : "";
            sectionId_ = kWhole;
        }
        sectionLen_ = length;
        Prefix();
        sectionHash_ = Mix(hash, ':');
        lastKeyLen_ = 0;
        lastHashes_[0] = sectionHash_;
        seeded.Add(":", 1);
        sectionIndexHash_ = seeded;
    }

    // "section:" at the start of both key scratches, when the name is short.
    void Prefix() {
        prefix_ = 0;
        if (sectionLen_ >= kPrefixMax) return;
        for (KeyScratch& k : keyText_) {
            char* p = k.Room(sectionLen_ + 1 + 8, 0);
            std::memcpy(p, section_, sectionLen_);
            p[sectionLen_] = ':';
        }
        prefix_ = sectionLen_ + 1;
    }

    // Room in the scratch for a name of length bytes and its NUL.
    bool NameRoom(size_t length) {
        if (length < nameRoom_) return true;
        char* p = static_cast<char*>(std::realloc(name_, length + 1));
        if (p == nullptr) return false;
        name_ = p;
        nameRoom_ = length + 1;
        return true;
    }

    void RanOut() { outOfMemory_ = true; }

    // Whether the line's occurrence is kept.
    bool Wanted(const char* section, size_t sectionLen, bool colon, const char* rest,
                size_t restLen) const {
        if (detail_ != Detail::kLastOf && detail_ != Detail::kFind) return detail_ == Detail::kAll;
        const std::string& k = *only_;
        return k.size() == sectionLen + (colon ? 1 : 0) + restLen &&
               std::memcmp(k.data(), section, sectionLen) == 0 &&
               (!colon || k[sectionLen] == ':') &&
               std::memcmp(k.data() + sectionLen + (colon ? 1 : 0), rest, restLen) == 0;
    }

    // The occurrence of a line, filled with its place; the one kept when
    // only the last is wanted.
    Occurrence& Place(const char* text, size_t n, int line, int lastLine, size_t begin,
                      size_t end) {
        if (detail_ == Detail::kAll || out_->occurrences.empty()) out_->occurrences.emplace_back();
        Occurrence& o = out_->occurrences.back();
        o = Occurrence();
        o.sectionWritten = sectionWritten_;
        o.line = line;
        o.lastLine = lastLine;
        o.begin = begin;
        o.end = end;
        o.text.assign(text, n);
        return o;
    }

    // Inline: its call and the registers saved around it cost more per key
    // line than its own checks.
    __attribute__((always_inline)) long Store(const Key& key, uint32_t seeded, unsigned hash,
                                              const char* v, size_t n, bool hasValue, int line,
                                              char** adopt = nullptr) {
        if (outOfMemory_ || overBound_) return -1;
        if (detail_ == Detail::kFind) {
            // No slot: a section's name stays in the scratch.
            if (key.colon) {
                bound_ += key.sectionLen;
                if (key.sectionLen >= kLongName) boundLong_ += key.sectionLen;
            }
            return -1;
        }
        const size_t before = repeated_;
        const long slot = slots_.Set(key, seeded, hash, v, n, hasValue, line, &repeated_, adopt);
        if (key.sectionLen >= kLongName) repeatedLong_ += repeated_ - before;
        if (slot < 0) {
            outOfMemory_ = true;
        } else if (repeated_ > repeatLimit_ || repeatedLong_ > longLimit_) {
            overBound_ = true;
            out_->problems.push_back(
                {line, "section names repeated in its keys past the memory bound", std::string()});
            return -1;
        }
        return slot;
    }

    // How many bytes key's start (lower-cased, with room for a word past its
    // end) shares with the last key's.
    size_t SameStart(const char* key, size_t n) const {
        const size_t most = std::min(n, lastKeyLen_);
        const char* last = lastKey_;
        for (size_t same = 0; same < most; same += 8) {
            const uint64_t differ = slots::Word(key + same) ^ slots::Word(last + same);
            if (differ != 0)
                return std::min(most, same + static_cast<size_t>(__builtin_ctzll(differ)) / 8);
        }
        return most;
    }

    // Key lines of a plain load wait here a few lines before they are
    // stored, so that their places in the index come from memory meanwhile;
    // whatever else stores or records a problem stores them first.
    struct Ahead {
        Key key;
        KeyScratch lowered;  // key.rest
        uint32_t seeded;
        unsigned hash;
        const char* value;
        size_t valueLen;
        int line;
    };
    static constexpr size_t kAhead = 8;

    // The entry for one more key line, the oldest stored when all are taken.
    Ahead& RoomAhead() {
        if (aheadCount_ == kAhead) StoreOldest();
        return ahead_[(aheadFirst_ + aheadCount_) % kAhead];
    }

    void StoreOldest() {
        const Ahead& a = ahead_[aheadFirst_];
        Store(a.key, a.seeded, a.hash, a.value, a.valueLen, true, a.line);
        aheadFirst_ = (aheadFirst_ + 1) % kAhead;
        --aheadCount_;
    }

    void Flush() {
        while (aheadCount_ > 0) StoreOldest();
    }

    void Strip(std::string* s) const {
        size_t a = 0, b = s->size();
        while (a < b && chars_.Space((*s)[a])) ++a;
        while (b > a && chars_.Space((*s)[b - 1])) --b;
        *s = s->substr(a, b - a);
    }

    Reading* out_;
    Detail detail_;
    const std::string* only_;
    const Chars& chars_ = kChars();
    Slots slots_;
    // The current section's name (lower-cased, as keys take it), its slot
    // (kWhole: none stored) and both hashes of "name:".
    const char* readEnd_ = nullptr;  // the line's bytes and those after it
    const char* section_ = "";
    size_t sectionLen_ = 0;
    uint32_t sectionId_ = kWhole;
    unsigned sectionHash_ = Mix(0, ':');  // keys before any section are ":key"
    IndexHash sectionIndexHash_ = [] {
        IndexHash h;
        h.Add(":", 1);
        return h;
    }();
    std::string sectionWritten_;  // as written, kept for occurrences only
    char* name_ = nullptr;        // scratch of a section name, malloc'd
    size_t nameRoom_ = 0;
    // A key's lower-cased bytes, taken in turn, so that the last key's stay
    // where they were written (a key waiting to be stored has its own).
    KeyScratch keyText_[2];
    unsigned keyFlip_ = 0;
    size_t prefix_ = 0;  // bytes of "section:" they begin with (0: none)
    std::string joined_;
    // The last key under this section lower-cased, and the library's hash
    // of "section:" and each of its starts (the whole of none, [0]).
    const char* lastKey_ = nullptr;  // its first lastKeyLen_ bytes, then room for a word
    size_t lastKeyLen_ = 0;
    std::vector<unsigned> lastHashes_ = std::vector<unsigned>(1, Mix(0, ':'));
    Ahead ahead_[kAhead];
    size_t aheadFirst_ = 0, aheadCount_ = 0;
    bool lookAhead_ = false;
    size_t repeated_ = 0, repeatLimit_ = 0, repeatedLong_ = 0, longLimit_ = 0;
    size_t bound_ = 0, boundLong_ = 0;  // kFind: see NearBound
    bool failedHard_ = false;
    bool outOfMemory_ = false;
    bool overBound_ = false;
};

}  // namespace

namespace {

Reading Run(const char* data, size_t size, Detail detail, const std::string* only) {
    Reading r;
    Parser parser(&r, detail, only);
    parser.Run(data, size);
    if (parser.OutOfMemory()) r.problems.push_back({0, "out of memory", std::string()});
    if (!parser.Failed()) r.dict = parser.slots().Take(&r.lines);
    if (r.dict == nullptr && r.problems.empty())
        r.problems.push_back({0, "out of memory", std::string()});
    return r;
}

// A file's bytes in a block of their own size: no zeroing before the read
// writes them.
struct Bytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
};

// Reads the regular file open on fd whole into the block place(size) gives
// (its size then cut to what was read by done(size)); closes fd. *err gets
// the errno of what failed (EISDIR or EINVAL for what is not a regular
// file, EFBIG past the cap).
template <typename Place, typename Done>
bool ReadOpen(int fd, Place place, Done done, std::string* why, int* err = nullptr) {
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
    const size_t size = static_cast<size_t>(st.st_size);
    char* buf = place(size);
    if (buf == nullptr) return fail(ENOMEM, std::strerror(ENOMEM));
    size_t have = 0;
    while (have < size) {
        const ssize_t got = read(fd, buf + have, size - have);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno, std::strerror(errno));
        }
        have += static_cast<size_t>(got);
    }
    done(have);
    close(fd);
    return true;
}

bool ReadOpen(int fd, Bytes* bytes, std::string* why, int* err = nullptr) {
    return ReadOpen(
        fd,
        [&](size_t size) {
            bytes->data.reset(new (std::nothrow) char[size > 0 ? size : 1]);
            return bytes->data.get();
        },
        [&](size_t have) { bytes->size = have; }, why, err);
}

}  // namespace

Reading Parse(const char* data, size_t size, bool withOccurrences) {
    return Run(data, size, withOccurrences ? Detail::kAll : Detail::kNone, nullptr);
}

Found LookUp(const char* data, size_t size, const char* key, std::string* value) {
    char lower[kLookupKeyMax + 1];
    const std::string wanted(lower, LowerLookupKey(key, lower));
    Reading r;
    Parser parser(&r, Detail::kFind, &wanted);
    parser.Run(data, size);
    if (parser.Failed() || parser.OutOfMemory() || parser.NearBound()) return Found::kUnsure;
    if (r.occurrences.empty() || r.occurrences.back().section) return Found::kNone;
    *value = std::move(r.occurrences.back().value);
    return Found::kValue;
}

Found LookUpInFile(const std::string& realPath, const char* key, std::string* value) {
    const int fd = open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    Bytes bytes;
    if (fd < 0 || !ReadOpen(fd, &bytes, nullptr)) return Found::kUnsure;
    return LookUp(bytes.data.get(), bytes.size, key, value);
}

bool FindLast(const char* data, size_t size, const std::string& key, Occurrence* out) {
    Reading r = Run(data, size, Detail::kLastOf, &key);
    iniparser_freedict(r.dict);
    if (r.occurrences.empty()) return false;
    *out = std::move(r.occurrences.back());
    return true;
}

// O_NONBLOCK: opening a FIFO must not wait for a writer.
bool ReadBytes(const std::string& realPath, std::string* bytes, std::string* why) {
    // Beneath the board root, as every read of a board file.
    const int fd = files::OpenRealPath(realPath, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        if (why != nullptr) *why = std::strerror(errno);
        return false;
    }
    return ReadWhole(fd, bytes, why) == 0;
}

int ReadWhole(int fd, std::string* bytes, std::string* why) {
    int err = 0;
    ReadOpen(
        fd,
        [&](size_t size) {
            bytes->resize(size);
            return &(*bytes)[0];
        },
        [&](size_t have) { bytes->resize(have); }, why, &err);
    return err;
}

Reading ReadFile(const std::string& realPath, bool withOccurrences, std::string* why) {
    const int fd = open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why != nullptr) *why = std::strerror(errno);
        return Reading();
    }
    Bytes bytes;
    if (!ReadOpen(fd, &bytes, why)) return Reading();
    return Parse(bytes.data.get(), bytes.size, withOccurrences);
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

dictionary* Load(const char* path, LoadFailure* failure) { return Load(path, failure, nullptr); }

dictionary* Load(const char* path, LoadFailure* failure, dictionary* previous) {
    if (path == nullptr) {
        if (failure != nullptr) *failure = LoadFailure{ENOENT, std::string()};
        return nullptr;
    }
    std::string real, why;
    int err = 0;
    const int fd = files::OpenBoardFile(path, O_RDONLY | O_NONBLOCK, &real);
    if (LoadHook hook = g_loadHook.load()) hook(real.c_str());
    Reading r;
    Bytes bytes;
    if (fd < 0) {
        err = errno;
        why = std::strerror(err);
    } else if (!ReadOpen(fd, &bytes, &why, &err)) {
    } else if (StillAsParsed(real, bytes.data.get(), bytes.size, previous, &r.lines)) {
        r.dict = previous;  // what parsing the same bytes again builds
    } else {
        r = Parse(bytes.data.get(), bytes.size, false);
        // Memory running out while parsing says nothing about the file.
        for (const Reading::Problem& p : r.problems)
            if (p.what == "out of memory") err = ENOMEM;
        if (r.dict != nullptr && KeepingParsedFiles())
            KeepParsed(real, std::move(bytes.data), bytes.size, r.dict, r.lines);
    }
    // The library's own words, on stderr as iniparser writes them.
    if (r.dict == nullptr) {
        const std::string text = r.problems.empty() ? "iniparser: cannot open " + real +
                                                          (why.empty() ? "" : ": " + why) + "\n"
                                                    : ProblemText(real, r);
        std::fputs(text.c_str(), stderr);
        if (failure != nullptr) {
            failure->error = err;
            failure->bytes = err == 0 ? std::string(bytes.data.get(), bytes.size) : std::string();
        }
    }
    if (Watcher* w = CurrentWatcher()) w->Loaded(path, r.dict, r.lines);
    return r.dict;
}

}  // namespace ini
