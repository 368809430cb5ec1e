#include "BoardRoot.h"

#include <cstdlib>

std::string BoardPath(const char* path) {
    if (path == nullptr) return std::string();
    const char* root = std::getenv("SYSTEMINFO_ROOT");
    if (root == nullptr || root[0] == '\0' || path[0] != '/') return path;
    std::string out(root);
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out + path;
}
