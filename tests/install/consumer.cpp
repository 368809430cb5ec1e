// Links the installed library and checks that the public header is enough.
#include <SystemInfo.h>

#include <cstdio>

int main() {
    SystemInfo* si = SystemInfo::GetInstance();
    if (si == nullptr || si->GetSAWType() != 2) return 1;
    std::printf("installed systeminfo: SAW type %d, board record %zu bytes\n", si->GetSAWType(),
                sizeof(SysIniBlock));
    delete si;
    return 0;
}
