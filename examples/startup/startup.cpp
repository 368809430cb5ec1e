// The middleware's calls to the configuration service, in the order they must
// come. On a PC, point SYSTEMINFO_ROOT at a board tree, e.g.
//   SYSTEMINFO_ROOT=examples/board ./example_startup
#include <SystemInfo.h>

#include <cstdio>

int main() {
    // 1. The one object. Its constructor announces the compile-time features
    //    to the SDK, so the SDK must be up; create it on one thread before any
    //    other thread uses it.
    SystemInfo* si = SystemInfo::GetInstance();

    // 2. Bus and GPIO wiring, before anything drives the hardware.
    si->PreSetSystemInfo();

    // 3. The whole configuration, once: loads /config/sys.ini, the model INI
    //    and the files it names, and hands every record to the SDK. A missing
    //    required file or key ends the process (ASSERT FAIL ...).
    si->SetSystemInfo();

    // 4. From here on, any thread. Module parameters need the model INI that
    //    SetSystemInfo() loaded: it names the two module files, read on the
    //    first call. Called before SetSystemInfo(), this ends the process at
    //    LoadModuleIniFile(). A thread that asks while another is loading them
    //    gets E_MODULE_PARAMETER_LOADING and nothing else: it asks again later.
    int lockTimeout = 0;
    const EN_MODULE_PARAMETER_STATUS status =
        si->GetModuleParameter_int("scan:DvbtLockTimeoutMs", &lockTimeout, 1500);
    std::printf("module parameter scan:DvbtLockTimeoutMs = %d (%s)\n", lockTimeout,
                status == E_MODULE_PARAMETER_FOUND     ? "product value"
                : status == E_MODULE_PARAMETER_DEFAULT ? "platform default"
                                                       : "not set, caller's default");

    char logo[128];
    if (si->GetModuleParameter_string("osd:BootLogo", logo, sizeof logo) !=
        E_MODULE_PARAMETER_NOT_FOUND)
        std::printf("boot logo %s\n", logo);

    // 5. Other queries, also after SetSystemInfo(): the record it filled, the
    //    tuner mode table it read, and the model INI it keeps loaded.
    std::printf("board %s, panel %s, software %s\n", si->GetBoardName(), si->GetPanelName(),
                si->GetSoftWareVer());
    std::printf("%u tuner(s); route 0 carries DTV type %d\n", unsigned{si->GetTunersCount()},
                static_cast<int>(si->GetDTVRouteEnumByRouteIndex(0)));
    std::printf("factory remote power key 0x%02X\n", unsigned{si->GetFacIrPowerkey()});

    // 6. At the end of the process: frees the dictionaries still loaded.
    delete si;
    return 0;
}
