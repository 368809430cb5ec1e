// support/BoardFileShim.c preloaded into the processes a test starts (faults
// of reading one file, a writer landing just after another), and the whole
// tree compared before and after.
//
//   const std::string before = testsupport::TreeDigest(board.Root());
//   testsupport::WithBoardFileShim shim;  // children start with it preloaded
//   EXPECT_FATAL(
//       {
//           testsupport::ArmReadFault("read:EIO:/config/model/m.ini");
//           testsupport::PrintTreeDigestAtFatal();
//           si->LoadIniFile();
//       },
//       "ERROR: ...\n" + FatalLine(sig, line) + testsupport::DigestText(before));
#pragma once

#include <string>

namespace testsupport {

// Every entry under root, one line each in path order: relative path, kind,
// size and a hash of the bytes (a link: its target). Equal texts: an
// unchanged tree.
std::string TreeDigest(const std::string& root);
// How PrintTreeDigestAtFatal prints a digest.
std::string DigestText(const std::string& digest);

// While alive, processes started from here (fatal-path children, the tool)
// preload support/BoardFileShim.c; it does nothing until armed.
class WithBoardFileShim {
public:
    WithBoardFileShim();
    ~WithBoardFileShim();
    WithBoardFileShim(const WithBoardFileShim&) = delete;
    WithBoardFileShim& operator=(const WithBoardFileShim&) = delete;
    // False when the shim was not built (SYSTEMINFO_BOARD_FILE_SHIM unset).
    bool Available() const { return available_; }

private:
    bool available_ = false;
    std::string oldPreload_, oldAsan_;
    bool hadPreload_ = false, hadAsan_ = false;
};

// In the child: from now on, "open:ERRNO:/board/path" makes every open of the
// file for reading fail, "read:ERRNO:/board/path" every read of it.
void ArmReadFault(const std::string& spec);
void DisarmReadFault();

// In the child: the fatal end prints DigestText of the board root (fault
// disarmed) after the ASSERT FAIL line, then aborts.
void PrintTreeDigestAtFatal();

}  // namespace testsupport
