/*
 * Drives the SystemInfo calls that change one INI value against a board tree of signed files, and
 * judges each by its return value, printed text, recorded commands and the bytes left on disk. One
 * table of edits feeds both the plain run and the run that cuts the atomic write at each stage.
 * Further tests cover files without a trailer, damaged files with a good backup, refused edits,
 * and the choice of the model file by project id. The return value alone does not tell whether a
 * value was written, so the tests read the file back as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardTree.h"
#include "IniAccess.h"
#include "SignedBoard.h"
#include "SystemInfo.h"
#include "integrity/Integrity.h"
#include "sdkstub/Recorder.h"

using integritytest::Signed;

namespace {

class EditsTest : public ::testing::Test {
protected:
    // The signed set has to be on disk before a test edits it, since the edits find their target
    // by reading sys.ini and the model INI.
    void SetUp() override {
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
        integritytest::WriteSignedSet(board);
        integrity::SetCommandTraceForTest(&trace);
    }
    void TearDown() override {
        // The hook points at this fixture's vector, so it is cleared before the fixture goes;
        // otherwise later commands would be recorded into a destroyed object.
        integrity::SetCommandTraceForTest(nullptr);
        // A stage left set would also cut the writes of the next test in the same process.
        files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
        delete si;
    }
    // Loads the file afresh, so the result is what reached the disk, not what the SystemInfo
    // object may hold. The two markers tell a missing key from a file that does not load. The
    // value is copied into a string before the dictionary that may own it is freed.
    std::string Value(const std::string& file, const char* key) const {
        dictionary* d = ini::Load(file.c_str());
        std::string v = d != nullptr ? ini::GetString(d, key, "<missing>") : "<no file>";
        if (d != nullptr) iniparser_freedict(d);
        return v;
    }
    // Returns the edit's own result and puts its printed text in out. GoogleTest allows one stdout
    // capture at a time, so the edit passed in must not start another.
    VAPI_BOOL Captured(const std::function<VAPI_BOOL()>& edit, std::string* out) {
        testing::internal::CaptureStdout();
        VAPI_BOOL r = edit();
        std::fflush(stdout);
        *out = testing::internal::GetCapturedStdout();
        return r;
    }

    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
    std::vector<std::string> trace;
};

// One edit: what it changes where.
struct Edit {
    const char* name;
    // Takes the instance as an argument, so the table can be built without a fixture.
    std::function<VAPI_BOOL(SystemInfo*)> run;
    // Not passed to the edit: it is where the edit is expected to land after finding its own way
    // there.
    const char* file;
    const char* key;
    // The value in the signed set before the edit; after a cut write it is still an accepted
    // result.
    const char* oldValue;
    const char* newValue;
};

// The edits name no target file, so the table also pins how they find it. IniUpdatePanelini, for
// example, goes from model:gModelName in sys.ini to m.ini, and from panel:m_pPanelName there to
// A.ini.
std::vector<Edit> Edits() {
    return {
        {"panel ini", [](SystemInfo* s) { return s->IniUpdatePanelini("panel:Brightness", "80"); },
         "/config/panel/A.ini", "panel:Brightness", "50", "80"},
        {"customer ini",
         [](SystemInfo* s) { return s->IniUpdateCustomerini("panel:bPQUseDefaultValue", "0"); },
         "/config/model/m.ini", "panel:bPQUseDefaultValue", "1", "0"},
        {"panel name", [](SystemInfo* s) { return s->IniUpdatePanelName("/config/panel/B.ini"); },
         "/config/model/m.ini", "panel:m_pPanelName", "/config/panel/A.ini", "/config/panel/B.ini"},
        {"model name", [](SystemInfo* s) { return s->IniUpdateModelName("/config/model/n.ini"); },
         "/config/sys.ini", "model:gModelName", "/config/model/m.ini", "/config/model/n.ini"},
        // A value that the INI writer must quote to keep.
        {"value with ;",
         [](SystemInfo* s) { return s->IniUpdateCustomerini("customer:logo", "a;b #c"); },
         "/config/model/m.ini", "customer:logo", "1", "a;b #c"},
    };
}

TEST_F(EditsTest, EachEditLeavesAValidFileWithTheNewValue) {
    for (const Edit& e : Edits()) {
        SCOPED_TRACE(e.name);
        // Rows must not build on each other: after the "model name" row sys.ini selects n.ini, and
        // the quoted-value row that follows would no longer reach m.ini.
        integritytest::WriteSignedSet(board);
        // The trace grows across edits; without this the second row would find two entries where
        // exactly one is expected.
        trace.clear();
        EXPECT_EQ(e.run(si), 1);
        EXPECT_EQ(Value(e.file, e.key), e.newValue);
        EXPECT_EQ(si->iniparser_CheckCS(e.file), 1);
        // An exact match: one flush for the edit, and no other recorded command.
        EXPECT_EQ(trace, std::vector<std::string>{"sync"});
        // The refresh after the write had nothing left to change.
        std::string bytes = board.Read(e.file);
        EXPECT_EQ(si->iniparser_UpdateCS(e.file), 1);
        EXPECT_EQ(board.Read(e.file), bytes);
    }
}

TEST_F(EditsTest, PowerCutAtAnyStageLeavesAValidFileWithOldOrNewValue) {
    for (const Edit& e : Edits()) {
        for (files::AtomicWriteStage stage :
             {files::AtomicWriteStage::kAfterCreate, files::AtomicWriteStage::kMidWrite,
              files::AtomicWriteStage::kBeforeRename, files::AtomicWriteStage::kAfterRename}) {
            SCOPED_TRACE(std::string(e.name) + " stage " + std::to_string(static_cast<int>(stage)));
            integritytest::WriteSignedSet(board);
            // Armed once the signed set is in place and disarmed before the checks, so the cut
            // falls within the edit.
            files::SetAtomicWriteInterruptForTest(stage);
            std::string out;
            // The result is ignored, as a cut edit may report either way; what counts is the file
            // it leaves.
            Captured([&] { return e.run(si); }, &out);
            files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
            EXPECT_EQ(si->iniparser_CheckCS(e.file), 1);
            std::string v = Value(e.file, e.key);
            EXPECT_TRUE(v == e.oldValue || v == e.newValue) << v;
            // By then the new file has taken the name, so the old value is no longer acceptable.
            // The three earlier stages may show either.
            if (stage == files::AtomicWriteStage::kAfterRename) {
                EXPECT_EQ(v, e.newValue);
            }
        }
    }
}

TEST_F(EditsTest, AFileWithoutTrailerGetsOne) {
    // Unsigned text must be accepted as it is, not refused as damaged, and must pass the check
    // once edited.
    board.Write("/config/panel/A.ini", "[panel]\nBrightness = 50\n");
    EXPECT_EQ(si->IniUpdatePanelini("panel:Brightness", "60"), 1);
    EXPECT_EQ(Value("/config/panel/A.ini", "panel:Brightness"), "60");
    EXPECT_EQ(si->iniparser_CheckCS("/config/panel/A.ini"), 1);
}

// A file without trailer whose last line lacks its line break: the trailer
// the edit adds goes on a line of its own, and what was checked before the
// write (every other entry as it was) is what the written bytes load to.
TEST_F(EditsTest, TrailerAfterALastLineWithoutItsBreakChangesNoOtherEntry) {
    // Both endings would change meaning with a trailer glued on: "[t]" would no longer end at its
    // bracket, and in "j = 'x#@CRC=..." the open quote could take the trailer into the value.
    for (const char* last : {"[t]", "j = 'x"}) {
        SCOPED_TRACE(last);
        const std::string text = std::string("[panel]\nBrightness = 50\n") + last;
        board.Write("/config/panel/A.ini", text);
        dictionary* before = ini::Load("/config/panel/A.ini");
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(si->IniUpdatePanelini("panel:Brightness", "60"), 1);
        const std::string edited = std::string("[panel]\nBrightness = 60\n") + last + "\n";
        // Comparing whole bytes also proves that the added line break is covered by the checksum.
        EXPECT_EQ(board.Read("/config/panel/A.ini"), Signed(edited));
        EXPECT_EQ(si->iniparser_CheckCS("/config/panel/A.ini"), 1);
        dictionary* after = ini::Load("/config/panel/A.ini");
        ASSERT_NE(after, nullptr);
        // Fatal on purpose: the loop indexes both dictionaries with the same i, so unequal counts
        // could read past one of them.
        ASSERT_EQ(after->n, before->n);
        for (int i = 0; i < after->n; ++i) {
            EXPECT_STREQ(after->key[i], before->key[i]);
            // iniparser stores keys in lower case, so the entry written as "Brightness" is found
            // here as "brightness". Section entries have null values, which EXPECT_STREQ accepts
            // when both are null.
            if (std::string(after->key[i]) != "panel:brightness") {
                EXPECT_STREQ(after->val[i], before->val[i]) << after->key[i];
            }
        }
        EXPECT_EQ(Value("/config/panel/A.ini", "panel:Brightness"), "60");
        iniparser_freedict(before);
        iniparser_freedict(after);
    }

    // A last line continued with '\' into the end is dropped by the reader;
    // any trailer after it would take it up again, so the edit is refused.
    const std::string continued = "[panel]\nBrightness = 50\nj = x \\";
    board.Write("/config/panel/A.ini", continued);
    std::string out;
    // The refused edit still gives 1, so the message and the untouched bytes are what show the
    // refusal.
    EXPECT_EQ(Captured([&] { return si->IniUpdatePanelini("panel:Brightness", "60"); }, &out), 1);
    EXPECT_EQ(out, "ERROR: The value is not set.\n");
    EXPECT_EQ(board.Read("/config/panel/A.ini"), continued);
}

// A file cut short (here: its last keys and trailer gone) while its backup
// is whole: signing it by an edit would make the start-up check trust it and
// keep the keys lost. The edit leaves it for the check to restore.
TEST_F(EditsTest, ADamagedFileWithAValidBackupIsNotEdited) {
    struct Row {
        const char* name;
        std::function<VAPI_BOOL(SystemInfo*)> run;
        const char* file;
        const char* backup;
    } rows[] = {
        {"panel ini", [](SystemInfo* s) { return s->IniUpdatePanelini("panel:Brightness", "80"); },
         "/config/panel/A.ini", "/CustomerBackup/panel/A.ini"},
        {"customer ini",
         [](SystemInfo* s) { return s->IniUpdateCustomerini("panel:bPQUseDefaultValue", "0"); },
         "/config/model/m.ini", "/CustomerBackup/model/m.ini"},
        {"panel name", [](SystemInfo* s) { return s->IniUpdatePanelName("/config/panel/B.ini"); },
         "/config/model/m.ini", "/CustomerBackup/model/m.ini"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        integritytest::WriteSignedSet(board);
        const std::string whole = board.Read(r.file);
        board.Write(r.backup, whole);
        // Cuts at "[customer]" where the file has it, else at "[gamma_table_0]". A file with
        // neither header would stay whole, because find then gives npos, and the refusal expected
        // below would not come.
        const std::string cut = whole.substr(0, whole.find("[customer]") == std::string::npos
                                                    ? whole.find("[gamma_table_0]")
                                                    : whole.find("[customer]"));
        board.Write(r.file, cut);
        trace.clear();
        std::string out;
        EXPECT_EQ(Captured([&] { return r.run(si); }, &out), 1);
        EXPECT_EQ(out, "ERROR: " + board.Path(r.file) +
                           " is damaged and not edited; the start-up check restores it.\n");
        EXPECT_EQ(board.Read(r.file), cut);
        // No flush is recorded, as nothing was written.
        EXPECT_TRUE(trace.empty());
    }

    // Without a valid backup there is nothing better to keep: the edit is made.
    integritytest::WriteSignedSet(board);
    board.Write("/config/panel/A.ini", "[panel]\nBrightness = 50\n");
    board.Write("/CustomerBackup/panel/A.ini", "[panel]\nBrightness = 40\n#@CRC=0x0000");
    EXPECT_EQ(si->IniUpdatePanelini("panel:Brightness", "60"), 1);
    EXPECT_EQ(Value("/config/panel/A.ini", "panel:Brightness"), "60");
}

// The steps run in order, each breaking the chain one link earlier: first the intact set, then a
// model INI without a panel name, then a sys.ini without a model name, then no sys.ini.
TEST_F(EditsTest, RefusalsAndTheirMessages) {
    const std::string sysBytes = board.Read("/config/sys.ini");
    const std::string modelBytes = board.Read("/config/model/m.ini");
    const std::string panelBytes = board.Read("/config/panel/A.ini");
    // Three of the methods share this text, whichever was called and whichever argument was null.
    const std::string nullMsg = "ERROR: the parameter of IniUpdatePanelName fuction is NULL.\n";
    struct Row {
        const char* name;
        std::function<VAPI_BOOL()> run;
        VAPI_BOOL result;
        std::string output;
    } rows[] = {
        {"panel null", [&] { return si->IniUpdatePanelini("panel:x", nullptr); }, 0, nullMsg},
        {"customer null", [&] { return si->IniUpdateCustomerini(nullptr, "1"); }, 0, nullMsg},
        {"panel name null", [&] { return si->IniUpdatePanelName(nullptr); }, 0, nullMsg},
        {"model name null", [&] { return si->IniUpdateModelName(nullptr); }, 0,
         "ERROR: the parameter of IniUpdateModelName fuction is NULL.\n"},
        // A key the file lacks: IniSetStr says so, the edit still gives 1.
        {"missing key", [&] { return si->IniUpdatePanelini("panel:NoSuchKey", "1"); }, 1,
         "ERROR: The key is empty.\n"},
    };
    for (Row& r : rows) {
        trace.clear();
        std::string out;
        EXPECT_EQ(Captured(r.run, &out), r.result) << r.name;
        EXPECT_EQ(out, r.output) << r.name;
        EXPECT_TRUE(trace.empty()) << r.name;  // nothing refreshed or flushed
    }
    // Taken before the first row, so one comparison here covers all of them.
    EXPECT_EQ(board.Read("/config/sys.ini"), sysBytes);
    EXPECT_EQ(board.Read("/config/model/m.ini"), modelBytes);
    EXPECT_EQ(board.Read("/config/panel/A.ini"), panelBytes);

    // Signed and loadable, but without panel:m_pPanelName: the panel edit has no file to go to and
    // gives 0.
    board.Write("/config/model/m.ini", Signed("[panel]\nBrightness = 1\n"));
    std::string out;
    EXPECT_EQ(Captured([&] { return si->IniUpdatePanelini("panel:Brightness", "2"); }, &out), 0);
    EXPECT_EQ(out, "ERROR: The model name is empty.\n");

    // The edit replaces an existing key and does not add one. Here that gives 0 with a second
    // message, unlike the missing panel key above, which gives 1.
    board.Write("/config/sys.ini", Signed("[model]\nother = 1\n"));
    EXPECT_EQ(Captured([&] { return si->IniUpdateModelName("/config/model/n.ini"); }, &out), 0);
    EXPECT_EQ(out, "ERROR: The key is empty.\nERROR: Can Not set string into ini file\n");
    EXPECT_EQ(Captured([&] { return si->IniUpdateCustomerini("panel:x", "1"); }, &out), 0);
    EXPECT_EQ(out, "ERROR: The model name is empty.\n");

    board.Remove("/config/sys.ini");
    EXPECT_EQ(Captured([&] { return si->IniUpdatePanelName("/config/panel/B.ini"); }, &out), 0);
    EXPECT_EQ(out, "ERROR: Load " + board.Path("/config/sys.ini") + " error.\n");
}

// With bEnabled = 1 the model path is kept under "Model_" plus the project id, so id 3 reads and
// writes Model_3 and leaves gModelName alone.
TEST_F(EditsTest, ModelNameByProjectIdWritesThatIdsKey) {
    board.Write("/config/sys.ini", Signed("[select_model_via_project_id]\nbEnabled = 1\n"
                                          "Model_3 = /config/model/m.ini\n"
                                          "[model]\ngModelName = /config/model/m.ini\n"));
    const std::string before = board.Read("/config/sys.ini");
    // Both ends of the 16-bit range are refused as ids, before anything is written.
    for (U16 id : {U16(0), U16(0xFFFF)}) {
        si->m_u16ProjectId = id;
        std::string out;
        EXPECT_EQ(Captured([&] { return si->IniUpdateModelName("/config/model/n.ini"); }, &out), 0);
        EXPECT_EQ(out, "ERROR: The project id is wrong.\n");
        EXPECT_EQ(board.Read("/config/sys.ini"), before);
    }
    si->m_u16ProjectId = 3;
    EXPECT_EQ(si->IniUpdateModelName("/config/model/n.ini"), 1);
    EXPECT_EQ(Value("/config/sys.ini", "select_model_via_project_id:Model_3"),
              "/config/model/n.ini");
    EXPECT_EQ(Value("/config/sys.ini", "model:gModelName"), "/config/model/m.ini");
    EXPECT_EQ(si->iniparser_CheckCS("/config/sys.ini"), 1);

    // The edits of the model INI follow the same selection: n.ini now, which
    // does not exist (IniSetStr says so; the edit still gives 1).
    std::string out;
    EXPECT_EQ(
        Captured([&] { return si->IniUpdateCustomerini("panel:bPQUseDefaultValue", "0"); }, &out),
        1);
    EXPECT_EQ(out, "ERROR: Load " + board.Path("/config/model/n.ini") + " error.\n");
    // gModelName still names m.ini, so an edit falling back to it would show up here as "0".
    EXPECT_EQ(Value("/config/model/m.ini", "panel:bPQUseDefaultValue"), "1");
}

}  // namespace
