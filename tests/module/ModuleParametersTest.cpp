/*
 * Tests the typed parameter getters of SystemInfo, which answer a section:key name from a product
 * INI file, fall through to a default INI file, and report by status which of the two answered.
 * The fixture writes three INI files to a board tree; LoadModel reads the model file, and the
 * first getter that needs the other two finds their paths there and loads both. The SystemInfo
 * instance, its mutex and the load counters are shared state that the fixture renews around each
 * test. The later tests cover the loading flag, the fatal exits and many threads asking at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "LoadSpy.h"
#include "PlatformUtil.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

const char kLoadSignature[] = "void SystemInfo::LoadModuleIniFile()";


// The values are the board paths under which SetUp writes the two files, so these strings and the
// Write calls there have to change together.
const char kModelIni[] =
    "[module]\n"
    "m_pModuleDefaultName = /config/module/ModuleDefault.ini\n"
    "m_pModuleName = /config/module/Module.ini\n";

// The keys are chosen against kDefaultIni: delay_ms is in both files with different values,
// only_here in this one alone, and gain is -1 here but 5 there. Several tests share them, so an
// edit affects more than one table of rows.
const char kModuleIni[] =
    "[audio]\n"
    "delay_ms = 7\n"
    "only_here = 0x20\n"
    "gain = -1\n"
    "both_minus = -1\n"
    "surround = no\n"
    "loudness = maybe\n"
    "eq_name =\n"
    "vendor = \"product\"\n"
    "eq_bands = {1, 2, 3}\n"
    "[video]\n"
    "mode = 2\n";

const char kDefaultIni[] =
    "[audio]\n"
    "delay_ms = 3\n"
    "gain = 5\n"
    "both_minus = -1\n"
    "surround = yes\n"
    "avl = True\n"
    "loudness = maybe\n"
    "vendor = \"default\"\n"
    "codec = aac-lc\n"
    "eq_bands = {9}\n"
    "eq_default = {0x10, 5, 255}\n";

class ModuleParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        loadspy::Reset();
        board.Write("/config/model.ini", kModelIni);
        board.Write("/config/module/Module.ini", kModuleIni);
        board.Write("/config/module/ModuleDefault.ini", kDefaultIni);
        si = SystemInfo::GetInstance();
    }
    // Takes back the throwing handler that FailedLoadLeavesMutexAndFlagUsable installs, so that it
    // does not stay in force for the next test.
    void TearDown() override {
        SystemInfo_SetFatalHandler(nullptr);
        delete SystemInfo::m_pInstance;
    }
    // Overwrites m_pModelIni without freeing it, so a test that calls this again on the same
    // instance has to free the old dictionary first.
    void LoadModel() {
        si->m_pModelIni = ini::Load("/config/model.ini");
        ASSERT_NE(si->m_pModelIni, nullptr);
    }

    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
};

// A lookup ends in the product file, the default file or the caller's 42. For audio:gain the
// product's -1 is passed over and the default file gives 5; for audio:both_minus both files say
// -1, so 42 comes back although the key exists twice.
TEST_F(ModuleParametersTest, IntegerFallsThroughToTheDefaultFile) {
    LoadModel();
    struct Row {
        const char* key;
        int value;
        EN_MODULE_PARAMETER_STATUS status;
    } rows[] = {
        {"audio:delay_ms", 7, E_MODULE_PARAMETER_FOUND},  // in both: the product wins
        {"audio:only_here", 32, E_MODULE_PARAMETER_FOUND},
        {"video:mode", 2, E_MODULE_PARAMETER_FOUND},
        {"audio:gain", 5, E_MODULE_PARAMETER_DEFAULT},  // -1 reads as missing
        {"AUDIO:Gain", 5, E_MODULE_PARAMETER_DEFAULT},  // keys are case-blind
        {"audio:both_minus", 42, E_MODULE_PARAMETER_NOT_FOUND},
        {"audio:absent", 42, E_MODULE_PARAMETER_NOT_FOUND},
        {"audio", 42, E_MODULE_PARAMETER_NOT_FOUND},  // a section, not a value
        {"", 42, E_MODULE_PARAMETER_NOT_FOUND},
    };
    for (const Row& r : rows) {
        int v = -99;
        EXPECT_EQ(si->GetModuleParameter_int(r.key, &v, 42), r.status) << r.key;
        EXPECT_EQ(v, r.value) << r.key;
    }
}

// A "no" is a real answer and ends the search, whereas "maybe" is passed over in each file in
// turn, which leaves the fallback 9 for audio:loudness.
TEST_F(ModuleParametersTest, BooleanCountsUnknownWordsAsMissing) {
    LoadModel();
    struct Row {
        const char* key;
        int value;
        EN_MODULE_PARAMETER_STATUS status;
    } rows[] = {
        {"audio:surround", 0, E_MODULE_PARAMETER_FOUND},  // "no" here beats "yes" there
        {"audio:avl", 1, E_MODULE_PARAMETER_DEFAULT},
        {"audio:loudness", 9, E_MODULE_PARAMETER_NOT_FOUND},  // "maybe" in both
        {"audio:eq_name", 9,
         E_MODULE_PARAMETER_NOT_FOUND},  // empty in the product, absent in default
        {"audio:absent", 9, E_MODULE_PARAMETER_NOT_FOUND},
        {"video", 9, E_MODULE_PARAMETER_NOT_FOUND},
    };
    for (const Row& r : rows) {
        int v = -99;
        EXPECT_EQ(si->GetModuleParameter_bool(r.key, &v, 9), r.status) << r.key;
        EXPECT_EQ(v, r.value) << r.key;
    }
}

// There is no fallback argument here, so on a miss the caller's bytes stay as they were. On a hit
// the rest of the buffer is zeroed: "product" takes 7 of the 16 bytes and the other 9 must be
// zero.
TEST_F(ModuleParametersTest, StringIsCopiedWhenFoundAndBufferLeftAloneWhenNot) {
    LoadModel();
    struct Row {
        const char* key;
        const char* text;  // null: the buffer must be untouched
        EN_MODULE_PARAMETER_STATUS status;
    } rows[] = {
        {"audio:vendor", "product", E_MODULE_PARAMETER_FOUND},
        {"audio:eq_name", "", E_MODULE_PARAMETER_FOUND},  // empty counts as found
        {"audio:codec", "aac-lc", E_MODULE_PARAMETER_DEFAULT},
        {"audio:absent", nullptr, E_MODULE_PARAMETER_NOT_FOUND},
        {"audio", nullptr, E_MODULE_PARAMETER_NOT_FOUND},
    };
    for (const Row& r : rows) {
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(si->GetModuleParameter_string(r.key, buf, sizeof buf), r.status) << r.key;
        if (r.text == nullptr) {
            EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '#')) << r.key;
        } else {
            std::string expected(r.text);
            expected.resize(sizeof buf, '\0');  // zero-filled over the whole length
            EXPECT_EQ(std::string(buf, sizeof buf), expected) << r.key;
        }
    }
}

// The length includes the terminator: 8 holds "product" and its zero, 7 cuts it to "produc", 3 to
// "pr", and 1 leaves only the zero. A cut text is still reported as found, so the status does not
// tell a caller that characters were lost.
TEST_F(ModuleParametersTest, LongStringKeepsTheLastByteForTheTerminator) {
    LoadModel();
    // "product" is 7 characters.
    struct Row {
        U16 length;
        std::string expected;
    } rows[] = {{8, std::string("product", 8)},
                {7, std::string("produc\0", 7)},
                {3, std::string("pr\0", 3)},
                {1, std::string(1, '\0')}};
    for (const Row& r : rows) {
        // Twelve bytes leave room beyond the largest length, 8, so buf[r.length] lies inside the
        // array and can serve as a guard byte.
        char buf[12];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(si->GetModuleParameter_string("audio:vendor", buf, r.length),
                  E_MODULE_PARAMETER_FOUND);
        EXPECT_EQ(std::string(buf, r.length), r.expected) << r.length;
        EXPECT_EQ(buf[r.length], '#') << "written past length " << r.length;
    }
    // Length 0 has no room even for a terminator: the lookup still answers found, but the byte
    // behind the pointer must not change.
    char untouched = '#';
    EXPECT_EQ(si->GetModuleParameter_string("audio:vendor", &untouched, 0),
              E_MODULE_PARAMETER_FOUND);
    EXPECT_EQ(untouched, '#');
}

// A list shorter than the buffer is padded with zeros, so {1, 2, 3} becomes 1, 2, 3, 0. On a miss
// the whole buffer is zeroed, unlike with the string getter. The base follows the prefix: 0x10
// gives 16 while 255 stays 255.
TEST_F(ModuleParametersTest, ByteListFallsThroughAndIsZeroFilledWhenMissing) {
    LoadModel();
    struct Row {
        const char* key;
        std::vector<U8> bytes;
        EN_MODULE_PARAMETER_STATUS status;
    } rows[] = {
        {"audio:eq_bands", {1, 2, 3, 0}, E_MODULE_PARAMETER_FOUND},
        {"audio:eq_default", {16, 5, 255, 0}, E_MODULE_PARAMETER_DEFAULT},
        {"audio:absent", {0, 0, 0, 0}, E_MODULE_PARAMETER_NOT_FOUND},
        {"audio", {0, 0, 0, 0}, E_MODULE_PARAMETER_NOT_FOUND},
    };
    for (const Row& r : rows) {
        std::vector<U8> buf(4, 0xEE);
        EXPECT_EQ(si->GetModuleParameter_U8array(r.key, buf.data(), 4), r.status) << r.key;
        EXPECT_EQ(buf, r.bytes) << r.key;
    }
}

// Null key (and null output) before any load: status 2, nothing written,
// nothing loaded. m_pModelIni is not even set, so a load would be fatal.
TEST_F(ModuleParametersTest, NullKeyAnswersNotFoundWithoutLoading) {
    // The preset 17 differs from the fallback 1 passed below, so a getter that wrote its fallback
    // for a null key would be noticed too.
    int v = 17;
    char s[4] = "abc";
    U8 bytes[2] = {7, 7};
    EXPECT_EQ(si->GetModuleParameter_int(nullptr, &v, 1), E_MODULE_PARAMETER_NOT_FOUND);
    EXPECT_EQ(si->GetModuleParameter_bool(nullptr, &v, 1), E_MODULE_PARAMETER_NOT_FOUND);
    EXPECT_EQ(si->GetModuleParameter_string(nullptr, s, sizeof s), E_MODULE_PARAMETER_NOT_FOUND);
    EXPECT_EQ(si->GetModuleParameter_U8array(nullptr, bytes, 2), E_MODULE_PARAMETER_NOT_FOUND);
    EXPECT_EQ(si->GetModuleParameter_int("audio:gain", nullptr, 1), E_MODULE_PARAMETER_NOT_FOUND);
    EXPECT_EQ(si->GetModuleParameter_bool("audio:avl", nullptr, 1), E_MODULE_PARAMETER_NOT_FOUND);
    EXPECT_EQ(si->GetModuleParameter_string("audio:vendor", nullptr, 8),
              E_MODULE_PARAMETER_NOT_FOUND);
    EXPECT_EQ(si->GetModuleParameter_U8array("audio:eq_bands", nullptr, 2),
              E_MODULE_PARAMETER_NOT_FOUND);
    EXPECT_EQ(v, 17);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 7);
    EXPECT_EQ(si->m_pModuleIni, nullptr);
    EXPECT_EQ(si->m_pModuleDefaultIni, nullptr);
    EXPECT_EQ(loadspy::Count("ModuleDefault.ini"), 0);
}

TEST_F(ModuleParametersTest, FirstCallLoadsBothFilesOnceAndLaterChangesAreNotSeen) {
    LoadModel();
    EXPECT_EQ(si->m_pModuleIni, nullptr);
    int v = 0;
    EXPECT_EQ(si->GetModuleParameter_int("audio:gain", &v, 0), E_MODULE_PARAMETER_DEFAULT);
    ASSERT_NE(si->m_pModuleIni, nullptr);
    ASSERT_NE(si->m_pModuleDefaultIni, nullptr);
    dictionary* module = si->m_pModuleIni;
    dictionary* fallback = si->m_pModuleDefaultIni;

    // The board is changed so that a second read could not pass: gain would come back as 100 with
    // the found status, and the removed default file would be fatal.
    board.Write("/config/module/Module.ini", "[audio]\ngain = 100\n");
    board.Remove("/config/module/ModuleDefault.ini");
    char s[16];
    U8 bytes[3];
    EXPECT_EQ(si->GetModuleParameter_int("audio:gain", &v, 0), E_MODULE_PARAMETER_DEFAULT);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(si->GetModuleParameter_bool("audio:surround", &v, 0), E_MODULE_PARAMETER_FOUND);
    EXPECT_EQ(si->GetModuleParameter_string("audio:codec", s, sizeof s),
              E_MODULE_PARAMETER_DEFAULT);
    EXPECT_EQ(si->GetModuleParameter_U8array("audio:eq_bands", bytes, 3), E_MODULE_PARAMETER_FOUND);
    EXPECT_EQ(si->m_pModuleIni, module);
    EXPECT_EQ(si->m_pModuleDefaultIni, fallback);
    // Equal pointers alone would not prove that nothing was reloaded, since a freed dictionary's
    // address can be used again; the counts settle it.
    EXPECT_EQ(loadspy::Count("/Module.ini"), 1);
    EXPECT_EQ(loadspy::Count("/ModuleDefault.ini"), 1);
}

// The store counts as loaded only when both pointers are set. Here just the default one is, so the
// getter loads the pair again: one load by the test and one by the getter make 2.
TEST_F(ModuleParametersTest, OneMissingDictionaryReloadsBothWithoutLeaking) {
    LoadModel();
    si->m_pModuleDefaultIni = ini::Load("/config/module/ModuleDefault.ini");
    int v = 0;
    EXPECT_EQ(si->GetModuleParameter_int("audio:delay_ms", &v, 0), E_MODULE_PARAMETER_FOUND);
    EXPECT_EQ(v, 7);
    // The address sanitizer build reports the first default dictionary if it leaked.
    EXPECT_EQ(loadspy::Count("/ModuleDefault.ini"), 2);
}

// While the files are loading, no getter writes, waits or looks anything up.
TEST_F(ModuleParametersTest, CallDuringLoadingReturnsLoadingAndWritesNothing) {
    LoadModel();
    si->m_bModuleLoading = 1;
    int v = 17;
    char s[4] = "abc";
    U8 bytes[2] = {7, 7};
    EXPECT_EQ(si->GetModuleParameter_int("audio:delay_ms", &v, 1), E_MODULE_PARAMETER_LOADING);
    EXPECT_EQ(si->GetModuleParameter_bool("audio:avl", &v, 1), E_MODULE_PARAMETER_LOADING);
    EXPECT_EQ(si->GetModuleParameter_string("audio:vendor", s, sizeof s),
              E_MODULE_PARAMETER_LOADING);
    EXPECT_EQ(si->GetModuleParameter_U8array("audio:eq_bands", bytes, 2),
              E_MODULE_PARAMETER_LOADING);
    EXPECT_EQ(v, 17);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 7);
    EXPECT_EQ(si->m_pModuleIni, nullptr);
    EXPECT_EQ(loadspy::Count("/ModuleDefault.ini"), 0);
    si->m_bModuleLoading = 0;
}

// The getter has to look at the flag before it takes the mutex. In the opposite order a caller
// arriving during a load would stand still until the load ended instead of being told at once.
TEST_F(ModuleParametersTest, CallDuringLoadingDoesNotWaitForTheMutex) {
    LoadModel();
    si->m_bModuleLoading = 1;
    // Holding the mutex here: a getter that took it would block.
    pthread_mutex_lock_tracker(&SystemInfo::m_moduleParameter_mutex, "test", __LINE__);
    auto asked = std::async(std::launch::async, [this] {
        int v = 17;
        return si->GetModuleParameter_int("audio:delay_ms", &v, 1);
    });
    // The outcome is stored and checked only after the unlock. A getter stuck on the mutex is then
    // let go, asked.get() returns, and the test fails after about 20 seconds instead of hanging.
    bool answered = asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    pthread_mutex_unlock_tracker(&SystemInfo::m_moduleParameter_mutex);
    EXPECT_TRUE(answered) << "a getter waited on the mutex during loading";
    EXPECT_EQ(asked.get(), E_MODULE_PARAMETER_LOADING);
    si->m_bModuleLoading = 0;
}

// The rows follow the order of the load: default name, default file, product name, product file.
// Each row passes the checks before its own, so the line number tells which one stopped it. The
// third row, for instance, has a readable default file and lacks only m_pModuleName.
TEST_F(ModuleParametersTest, MissingNameOrFileIsFatal) {
    struct Row {
        const char* model;
        int line;
    } rows[] = {
        {"[module]\nm_pModuleName = /config/module/Module.ini\n", 7182},
        {"[module]\nm_pModuleDefaultName = /config/module/Nowhere.ini\n"
         "m_pModuleName = /config/module/Module.ini\n",
         7186},
        {"[module]\nm_pModuleDefaultName = /config/module/ModuleDefault.ini\n", 7190},
        {"[module]\nm_pModuleDefaultName = /config/module/ModuleDefault.ini\n"
         "m_pModuleName = /config/module/Nowhere.ini\n",
         7194},
    };
    for (const Row& r : rows) {
        board.Write("/config/model.ini", r.model);
        // Releases the dictionary of the row before. On the first row the pointer is still null,
        // which iniparser_freedict accepts.
        iniparser_freedict(si->m_pModelIni);
        LoadModel();
        int v = 0;
        EXPECT_FATAL(si->GetModuleParameter_int("audio:gain", &v, 0),
                     FatalLine(kLoadSignature, r.line));
    }
    // No model INI at all reads as a missing name, not a crash.
    iniparser_freedict(si->m_pModelIni);
    si->m_pModelIni = nullptr;
    EXPECT_FATAL(si->LoadModuleIniFile(), FatalLine(kLoadSignature, 7182));
}

// A host whose fatal handler throws gets control back with the mutex free
// and the loading flag clear: the store works once the files are there.
TEST_F(ModuleParametersTest, FailedLoadLeavesMutexAndFlagUsable) {
    // The product name points to a file that does not exist yet, so the load fails only after the
    // default dictionary has been read. That leaves a dictionary behind for the next attempt to
    // free.
    board.Write("/config/model.ini",
                "[module]\nm_pModuleDefaultName = /config/module/ModuleDefault.ini\n"
                "m_pModuleName = /config/module/Later.ini\n");
    LoadModel();
    // The exception leaves through the loader and the getter, so the mutex and the flag have to be
    // released while the stack unwinds.
    SystemInfo_SetFatalHandler([](const char*, int line) { throw line; });
    int v = 0;
    EXPECT_THROW(si->GetModuleParameter_int("audio:gain", &v, 0), int);
    EXPECT_EQ(si->m_bModuleLoading.load(), 0);
    // trylock returns 0 only when it gets the mutex, so a forgotten lock fails here and does not
    // hang the getter below. The lock taken by this check must be given back before that getter
    // runs.
    ASSERT_EQ(pthread_mutex_trylock(&SystemInfo::m_moduleParameter_mutex), 0)
        << "the mutex was left locked";
    pthread_mutex_unlock(&SystemInfo::m_moduleParameter_mutex);
    board.Write("/config/module/Later.ini", "[audio]\ngain = 12\n");
    EXPECT_EQ(si->GetModuleParameter_int("audio:gain", &v, 0), E_MODULE_PARAMETER_FOUND);
    EXPECT_EQ(v, 12);
    // The default file was loaded twice; the first one was freed, not leaked.
    EXPECT_EQ(loadspy::Count("/ModuleDefault.ini"), 2);
}

// Many threads ask at once before the first load. Every answer is the right
// value with its status, or status 3 with the output untouched; the files are
// loaded once. The default file's load is held at a gate so that this thread
// can ask during the load and must be told 3.
TEST_F(ModuleParametersTest, ConcurrentFirstRequestsLoadOnceAndAnswerRightOrLoading) {
    constexpr int kRounds = 8;
    constexpr int kThreads = 12;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        loadspy::Reset();
        // The gate is armed before any thread can ask. LoadModel may still run after it, because
        // /config/model.ini does not end with the held name.
        loadspy::HoldLoadOf("/ModuleDefault.ini");
        LoadModel();
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0}, loadingSeen{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                // Ask until answered; each thread asks with its own type.
                for (int attempt = 0; attempt < 1000000; ++attempt) {
                    EN_MODULE_PARAMETER_STATUS st;
                    bool right = false, untouched = false;
                    // Three of the twelve threads use each getter. The fallbacks 0 and 1 differ
                    // from the expected 5 and 0, so a not-found answer cannot pass for the right
                    // value.
                    switch (t % 4) {
                        case 0: {
                            int v = -99;
                            st = si->GetModuleParameter_int("audio:gain", &v, 0);
                            right = st == E_MODULE_PARAMETER_DEFAULT && v == 5;
                            untouched = v == -99;
                            break;
                        }
                        case 1: {
                            int v = -99;
                            st = si->GetModuleParameter_bool("audio:surround", &v, 1);
                            right = st == E_MODULE_PARAMETER_FOUND && v == 0;
                            untouched = v == -99;
                            break;
                        }
                        case 2: {
                            char s[8] = "#######";
                            st = si->GetModuleParameter_string("audio:vendor", s, sizeof s);
                            right = st == E_MODULE_PARAMETER_FOUND &&
                                    std::string(s, sizeof s) == std::string("product", 8);
                            untouched = std::strcmp(s, "#######") == 0;
                            break;
                        }
                        default: {
                            U8 b[4] = {0xEE, 0xEE, 0xEE, 0xEE};
                            st = si->GetModuleParameter_U8array("audio:eq_default", b, 4);
                            right = st == E_MODULE_PARAMETER_DEFAULT && b[0] == 16 && b[1] == 5 &&
                                    b[2] == 255 && b[3] == 0;
                            untouched =
                                b[0] == 0xEE && b[1] == 0xEE && b[2] == 0xEE && b[3] == 0xEE;
                            break;
                        }
                    }
                    // Loading is accepted as often as it comes, provided the output is untouched,
                    // and the thread asks again. With another status the thread ends, and its
                    // value must be right.
                    if (st == E_MODULE_PARAMETER_LOADING) {
                        if (!untouched) ++wrong;
                        ++loadingSeen;
                        std::this_thread::yield();
                        continue;
                    }
                    if (!right) ++wrong;
                    return;
                }
                ++wrong;  // never answered
            });
        }
        go = true;
        ASSERT_TRUE(loadspy::WaitUntilHeld(20000)) << "no thread loaded the files";
        // Until Release() one thread is known to stand inside the load, so the answer to this
        // request does not depend on timing.
        int v = -99;
        EXPECT_EQ(si->GetModuleParameter_int("audio:delay_ms", &v, 0), E_MODULE_PARAMETER_LOADING);
        EXPECT_EQ(v, -99);
        loadspy::Release();
        for (std::thread& th : threads) th.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(loadspy::Count("/Module.ini"), 1);
        EXPECT_EQ(loadspy::Count("/ModuleDefault.ini"), 1);
        EXPECT_EQ(si->GetModuleParameter_int("audio:delay_ms", &v, 0), E_MODULE_PARAMETER_FOUND);
        EXPECT_EQ(v, 7);
        // An instance keeps its dictionaries once loaded, so the next round needs a new one to
        // have a first load again. The last one made here is left to TearDown.
        delete si;
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
    }
}

}  // namespace
