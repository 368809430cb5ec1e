// dictionary_hash, the INI library's one-at-a-time hash, in pieces: Mix over
// the bytes in order, then Finish. The reader and the lookups compute it as
// they walk a key, instead of walking it again in the library.
#pragma once

namespace ini {

inline unsigned Mix(unsigned hash, char c) {
    hash += static_cast<unsigned>(c);  // char's own signedness, as the library's
    hash += hash << 10;
    return hash ^ (hash >> 6);
}

inline unsigned Finish(unsigned hash) {
    hash += hash << 3;
    hash ^= hash >> 11;
    return hash + (hash << 15);
}

}  // namespace ini
