// Remote-control header and key codes of the factory (IR1) and user (IR2)
// remotes, for callers outside the library. The model INI stays loaded and
// unchanged after start-up, so no lock.
#include "IniAccess.h"
#include "SystemInfo.h"

namespace {

// Low 8 bits of the value; an absent key reads -1, so 255.
U8 IrCode(const dictionary* model, const char* key) { return ini::GetIntAs<U8>(model, key, -1); }

}  // namespace

U8 SystemInfo::GetFacIrHeadCode0() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1HeaderCode0"); }
U8 SystemInfo::GetFacIrHeadCode1() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1HeaderCode1"); }
U8 SystemInfo::GetFacIrPowerkey() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1PowerKey0"); }
U8 SystemInfo::GetFacIrPanel1key() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1Panel1"); }
U8 SystemInfo::GetFacIrPanel2key() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1Panel2"); }
U8 SystemInfo::GetFacIrPanel3key() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1Panel3"); }
U8 SystemInfo::GetUserIrHeadCode0() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR2HeaderCode0"); }
U8 SystemInfo::GetUserIrHeadCode1() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR2HeaderCode1"); }
U8 SystemInfo::GetUserIrPowerkey() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR2PowerKey0"); }
