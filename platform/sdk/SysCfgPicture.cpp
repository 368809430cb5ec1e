// vapi_syscfg_fetch: panel, gamma, picture-quality settings, overdrive.
#include "sdk/vapi_syscfg_fetch.h"
#include "sdkstub/Recorder.h"

using sdkstub::Recorder;

int vapi_syscfg_fetch::SetOverDriverBinFlag(bool enabled) {
    Recorder rec("vapi_syscfg_fetch::SetOverDriverBinFlag");
    rec.Int(enabled ? 1 : 0);
    return rec.Returns(1);
}
