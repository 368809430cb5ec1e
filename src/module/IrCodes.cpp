// Remote-control header and key codes of the factory (IR1) and user (IR2)
// remotes, for callers outside the library. The model INI stays loaded and
// unchanged after start-up, so no lock.
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"

namespace {

// Low 8 bits of the value; an absent key reads -1, so 255.
U8 IrCode(const dictionary* model, const char* key) { return ini::GetIntAs<U8>(model, key, -1); }

}  // namespace

// Answers remote-code queries from the loaded model INI and describes their keys for the key
// reference. Each getter looks its key up afresh through IrCode and stores nothing, so calls may
// come in any order once m_pModelIni is loaded. A wider value is cut to its low byte: 0x1FE gives
// 254. A stored 0xFF and an absent key both give 255, so a caller cannot tell them apart.
U8 SystemInfo::GetFacIrHeadCode0() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1HeaderCode0"); }
U8 SystemInfo::GetFacIrHeadCode1() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1HeaderCode1"); }
U8 SystemInfo::GetFacIrPowerkey() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1PowerKey0"); }
U8 SystemInfo::GetFacIrPanel1key() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1Panel1"); }
U8 SystemInfo::GetFacIrPanel2key() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1Panel2"); }
U8 SystemInfo::GetFacIrPanel3key() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR1Panel3"); }
U8 SystemInfo::GetUserIrHeadCode0() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR2HeaderCode0"); }
U8 SystemInfo::GetUserIrHeadCode1() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR2HeaderCode1"); }
U8 SystemInfo::GetUserIrPowerkey() { return IrCode(m_pModelIni, "IR_HEADER_CODE:IR2PowerKey0"); }

// The getters do not read this table: a key respelt in a getter has to be respelt here too, or the
// reference describes a lookup that no longer happens.
void keyref::AddQueryKeys(std::vector<Entry>* out) {
    const struct {
        const char* key;
        const char* query;
    } kCodes[] = {
        {"IR_HEADER_CODE:IR1PowerKey0", "GetFacIrPowerkey"},
        {"IR_HEADER_CODE:IR1Panel1", "GetFacIrPanel1key"},
        {"IR_HEADER_CODE:IR1Panel2", "GetFacIrPanel2key"},
        {"IR_HEADER_CODE:IR1Panel3", "GetFacIrPanel3key"},
        {"IR_HEADER_CODE:IR2PowerKey0", "GetUserIrPowerkey"},
    };
    // Default -1 and the U8 width repeat what IrCode does, so the reference shows the same cut.
    for (const auto& c : kCodes)
        out->push_back(Integer(Role::kModel, c.key, -1)
                           .Into<U8>()
                           .Sdk(c.query, "its answer")
                           .When(std::string("a component calls ") + c.query));
    const char kAsked[] = "a component asks for the key";
    // The placeholder key matches whatever section and key a component names; the entries sharing
    // it differ in form and query.
    out->push_back(Boolean(Role::kModel, "<section>:<key>", -1)
                       .Into<VAPI_U16>()
                       .Sdk("IniGetBool", "its answer")
                       .When(kAsked)
                       .Note("the model INI is read again for each question"));
    out->push_back(Integer(Role::kModel, "<section>:<key>", -1)
                       .Into<VAPI_U16>()
                       .Sdk("IniGetInt", "its answer")
                       .When(kAsked)
                       .Note("the model INI is read again for each question"));
    // Given no default, unlike the two numeric entries: a missing key reads null, which is fatal.
    out->push_back(Text(Role::kModel, "<section>:<key>", Form::kText)
                       .Sdk("IniGetStr", "the caller's buffer")
                       .When(kAsked)
                       .Fatal(4372)
                       .Note("the model INI is read again for each question"));
}
