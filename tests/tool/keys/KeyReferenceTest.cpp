// The board file reference against the library's own lookups: the start-up
// and the later queries run under the lookup watch on the example board, its
// variants that reach the conditional steps, and the minimal board. Every
// key read must be in the reference, in its form, with its default and its
// member's width; every entry read unconditionally must be read somewhere.
#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "KeyReference.h"
#include "MinimalBoard.h"
#include "SystemInfo.h"
#include "SystemInfoFatal.h"
#include "ToolRun.h"
#include "sdkstub/Recorder.h"
#include "session/LookupWatch.h"

namespace {

using keyref::Entry;
using keyref::Form;
using keyref::Role;
using testsupport::BoardTree;

// Not derived from std::exception, so Check can tell a fatal end of the library from any other
// exception.
struct Stop {
    std::string signature;
    int line;
};
// Set as the fatal handler: throwing unwinds out of the library back into Check, so that one bad
// board fails the test and does not end the process. A null signature is replaced because
// std::string must not be built from null.
void ThrowStop(const char* signature, int line) { throw Stop{signature ? signature : "", line}; }

// Only the three scalar forms have a kind of their own. Any other form, lists included, is
// expected to be read as a string, so Mismatch checks list details separately.
ini::Kind KindOf(Form form) {
    switch (form) {
        case Form::kInteger:
            return ini::Kind::kInt;
        case Form::kUnsigned:
            return ini::Kind::kUnsigned;
        case Form::kBoolean:
            return ini::Kind::kBool;
        default:
            return ini::Kind::kString;
    }
}

// Why the entry does not describe the read; empty when it does.
std::string Mismatch(const Entry& e, const tool::WatchedRead& r) {
    // The type comes first because it decides which default of the read counts: defText for
    // strings, def for numbers.
    if (KindOf(e.form) != r.kind)
        return std::string("read as another type than ") + keyref::FormName(e.form);
    if (r.kind == ini::Kind::kString) {
        // The two flags are opposites, so equal values mean a mismatch: a null default where the
        // reference has one, or a default where it has none. An empty string is not null: read
        // with '' against an entry without a default, it is reported.
        if (r.defIsNull == e.hasDefault || (e.hasDefault && r.defText != e.def))
            return "read with default " +
                   (r.defIsNull ? std::string("null") : "'" + r.defText + "'") +
                   ", the reference says " +
                   (e.hasDefault ? "'" + e.def + "'" : std::string("null"));
    } else if (std::to_string(r.def) != e.def) {
        // Numbers are compared as decimal text, so the reference has to spell a default of sixteen
        // as 16, not 0x10.
        return "read with default " + std::to_string(r.def) + ", the reference says " + e.def;
    }
    // A width of 0 in the read skips this check, and so does a count of 0 for the list check
    // below.
    if (r.width != 0 && r.width != e.width)
        return "stored in " + std::to_string(r.width) + " bytes, the reference says " +
               std::to_string(e.width);
    if (r.listEntries != 0 && (r.listEntries != e.entries || r.listBase != e.base))
        return "a list of " + std::to_string(r.listEntries) + " in base " +
               std::to_string(r.listBase) + ", the reference says " + std::to_string(e.entries) +
               " in base " + std::to_string(e.base);
    // This goes one way only: a read that ends a list needs the entry's note on missing values,
    // but an entry with such a note may be read without ending one.
    if (r.listEnd && e.missing.empty()) return "ends a list, the reference says nothing of it";
    return std::string();
}

class KeyReferenceTest : public ::testing::Test {
protected:
    // Runs the start-up and the later queries on the board under the watch
    // and checks each read; the entries that described one are marked used.
    void Check(const std::string& name, bool moduleFiles = true) {
        SCOPED_TRACE(name);
        tool::LookupWatch watch;
        // The handler and the watch are both in place before GetInstance, so reads and fatal ends
        // during construction are caught too.
        SystemInfo_SetFatalHandler(ThrowStop);
        SystemInfo* si = nullptr;
        watch.Start();
        try {
            si = SystemInfo::GetInstance();
            si->PreSetSystemInfo();
            si->SetSystemInfo();
            // Reads after this point are marked afterStartUp. Only those may match an entry that
            // stands for any name, such as the probe keys below.
            watch.StartUpDone();
            si->GetFacIrHeadCode0();
            si->GetFacIrPowerkey();
            si->GetFacIrPanel1key();
            si->GetFacIrPanel2key();
            si->GetFacIrPanel3key();
            si->GetUserIrHeadCode1();
            si->GetUserIrPowerkey();
            TunerPWMInfo pwm;
            si->LoadTunerPWMInfo(&pwm);
            int number = 0;
            // The minimal board is run without these queries; the other boards make them.
            if (moduleFiles) {
                si->GetModuleParameter_int("probe:number", &number, 0);
                si->GetModuleParameter_bool("probe:flag", &number, 0);
                char text[8];
                si->GetModuleParameter_string("probe:text", text, sizeof text);
                U8 bytes[4];
                si->GetModuleParameter_U8array("probe:bytes", bytes, sizeof bytes);
            }
            si->IniGetInt("probe:number");
        } catch (const Stop& stop) {
            ADD_FAILURE() << "the run ended fatally at " << stop.line << " in " << stop.signature;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the run ended with " << e.what();  // the watch must still stop
        }
        // Reached after a throw as well, since both handlers above only record a failure. The
        // reads made up to the throw are still checked. If GetInstance itself threw, si is null
        // and the delete does nothing.
        watch.Stop();
        SystemInfo_SetFatalHandler(nullptr);
        delete si;

        // Only files known by a fixed path are listed here. The rest get their role in the loop
        // below, from the key that names them.
        std::map<std::string, Role> roles = {
            {"/config/sys.ini", Role::kSys},
            {"/Customer/DLC/DLC.ini", Role::kDlc},
            {"/Customer/ColorMatrix/ColorMatrix.ini", Role::kColorMatrix},
        };
        size_t checked = 0;
        // The order of the reads matters: a key that names a file has to come before the reads in
        // that file, or the file has no role yet and is reported.
        for (const tool::WatchedRead& r : watch.Reads()) {
            if (!r.inDictionary) continue;
            auto role = roles.find(r.file);
            if (role == roles.end()) {
                ADD_FAILURE() << r.key << " read in " << r.file
                              << ", which no key of the reference names";
                continue;
            }
            const Entry* match = nullptr;
            std::string why;
            // One key may be listed in several forms, so a mismatch does not end the search. The
            // first entry that fits wins; if none does, the first mismatch is the one reported.
            for (const Entry& e : keyref::Reference()) {
                if (e.role != role->second || !keyref::Matches(e, r.key)) continue;
                // A key any component may ask for is not a key of the start-up.
                if (keyref::AnyName(e) && !r.afterStartUp) continue;
                const std::string m = Mismatch(e, r);
                if (m.empty()) {
                    match = &e;
                    break;
                }
                if (why.empty()) why = m;
            }
            if (match == nullptr) {
                ADD_FAILURE() << keyref::RoleName(role->second) << " " << r.key << " (" << r.file
                              << ":" << r.line
                              << "): " << (why.empty() ? "missing from the reference" : why);
                continue;
            }
            ++checked;
            used_.insert(match);
            // A value found under a file-naming key gives that file its role, so a model file
            // named in sys.ini can have its own keys checked next. emplace leaves a file that
            // already has a role as it is.
            if (match->namesFile && r.found) roles.emplace(r.value, match->named);
        }
        // Without this, a watch that recorded nothing would pass, as the loop above would have
        // nothing to fail on.
        EXPECT_GT(checked, 0u);
    }

    // Each edit is a file, a section, a key and a value, in that order. The stub is reset before
    // the run because its state is global and outlives a board.
    void CheckExample(const std::string& name,
                      const std::vector<std::vector<std::string>>& edits = {}) {
        BoardTree board;
        board.CopyExampleBoard();
        for (const auto& e : edits) tooltest::SetIniValue(board, e[0], e[1], e[2], e[3]);
        sdkstub::Reset();
        Check(name);
    }

    // Static, so it gathers over all boards. It holds addresses, so the final check works only if
    // Reference() hands out the same entries on each call.
    static std::set<const Entry*> used_;
};
std::set<const Entry*> KeyReferenceTest::used_;

const char kModel[] = "/config/model/Customer_KR55.ini";

// All the boards run in one test because the last loop needs the reads of all of them together: an
// entry may be reached on just one board.
TEST_F(KeyReferenceTest, EveryKeyReadIsInTheReferenceAndEveryEntryIsRead) {
    CheckExample("example board");
    // Clearing the flags sends the start-up down the steps the example board does not take.
    CheckExample("gamma tables from the panel INI, no overdrive file",
                 {{kModel, "GAMMA_BIN", "bGammaBinFlags", "0"},
                  {kModel, "OD_BIN", "bOdBinFlags", "0"},
                  {kModel, "KEYPAD", "keypadSelect", "0"}});
    {
        BoardTree board;
        board.CopyExampleBoard();
        tooltest::SetIniValue(board, "/config/sys.ini", "select_model_via_project_id", "bEnabled",
                              "1");
        // The reset has to come before the flash bytes are set, or it would clear them;
        // CheckExample resets just before its run, so it cannot be used here.
        sdkstub::Reset();
        // An id above MAX_MODEL_INDEX, so the backup address is read too.
        sdkstub::Config().flash[0x3F0000] = {0x00, 0x07};
        sdkstub::Config().flash[0x3F1000] = {0x00, 0x02};
        Check("model chosen by project id");
    }
    {
        // The customer's own DLC and colour-matrix files, which the model's do not name.
        BoardTree board;
        board.CopyExampleBoard();
        // No key names these two files, which is why Check lists their paths from the start. The
        // contents are the example's own, so only the place they are read from is new.
        board.Write("/Customer/DLC/DLC.ini", board.Read("/config/DLC/DLC.ini"));
        board.Write("/Customer/ColorMatrix/ColorMatrix.ini",
                    board.Read("/config/ColorMatrix/ColorMatrix.ini"));
        sdkstub::Reset();
        Check("the customer's DLC and colour-matrix files");
    }
    {
        BoardTree board;
        testsupport::WriteMinimalBoard(board);
        sdkstub::Reset();
        Check("minimal board", false);
    }
    // Leaves no flash bytes or other stub settings behind for later tests.
    sdkstub::Reset();

    // The other direction: Check finds reads that the reference lacks, this finds entries that no
    // run read. An entry with a condition may stay unread. A run that stopped early can also cause
    // failures here, so look at its own failure first.
    for (const Entry& e : keyref::Reference()) {
        if (!e.when.empty() || used_.count(&e) != 0) continue;
        ADD_FAILURE() << keyref::RoleName(e.role) << " " << e.key
                      << ": in the reference with no condition, but read on no board";
    }
}

// The reference itself: one entry per role, key and form; numbers where the
// step gives a default; a pattern that matches what the steps spell.
TEST(KeyReferenceEntries, AreWellFormed) {
    std::set<std::string> seen;
    for (const Entry& e : keyref::Reference()) {
        SCOPED_TRACE(e.key);
        EXPECT_NE(e.key.find(':'), std::string::npos);
        // The form is part of the identity, so one key may stand twice in a role if it is read in
        // two forms, but not twice in the same one.
        EXPECT_TRUE(seen.insert(std::string(keyref::RoleName(e.role)) + " " + e.key + " " +
                                keyref::FormName(e.form))
                        .second)
            << "twice in the reference";
        EXPECT_FALSE(e.sdk.empty());
        EXPECT_FALSE(e.member.empty());
        // String entries are left out, as they may have a null default.
        if (KindOf(e.form) != ini::Kind::kString) {
            EXPECT_TRUE(e.hasDefault);
            EXPECT_TRUE(e.width == 1 || e.width == 2 || e.width == 4) << e.width;
        }
    }
    // The key is spelled in lower case with a number in the section, and is still found: the
    // lookup goes by pattern and not by exact text.
    const Entry* dlc = keyref::Find(Role::kDlc, "dlc_3:g_dlcparameters.u8_l_l_u");
    ASSERT_NE(dlc, nullptr);
    EXPECT_EQ(dlc->def, "3");
    // A letter where the pattern has a number must not match, nor in the next check a known key
    // with something added after it.
    EXPECT_EQ(keyref::Find(Role::kDlc, "DLC_x:tLumaCurve"), nullptr);
    EXPECT_EQ(keyref::Find(Role::kPanel, "panel:m_bPanelDither:x"), nullptr);
    // Here the number stands in the section and again at the end of the key.
    const Entry* port = keyref::Find(Role::kModel, "HDMI_EDID_2:u8CECPhyAddrIdxL_2");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->width, 1u);
}

}  // namespace
