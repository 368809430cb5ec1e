// The smallest board tree on which the start-up configuration completes.
#pragma once

#include "BoardTree.h"

namespace testsupport {

// Writes sys.ini (selection by model name), a model INI with the record
// version, the PQ folder and the file names of the set, and each named file
// (panel, board, DLC, colour matrix, PC modes, tuner modes), all minimal.
// Tests overwrite single files to show their case.
void WriteMinimalBoard(const BoardTree& board);

}  // namespace testsupport
