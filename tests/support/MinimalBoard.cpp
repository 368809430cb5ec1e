/*
 * Writes a chain of INI files in which sys.ini names the model INI, and the model INI names the
 * panel, board, DLC, colour matrix, PC mode and tuner files written after it. A path changed in
 * one place must be changed in the other.
 */
#include "MinimalBoard.h"

namespace testsupport {

void WriteMinimalBoard(const BoardTree& board) {
    // With bEnabled = 0 the model comes from gModelName, so no project id is needed.
    board.Write("/config/sys.ini",
                "[select_model_via_project_id]\nbEnabled = 0\n"
                "[model]\ngModelName = /config/model/m.ini\n");
    board.Write("/config/model/m.ini",
                "[IniVersion]\nVer = 1\n"
                "[panel]\nm_pPanelName = /config/panel/p.ini\nPQBinPathName = /config/pq/\n"
                "[board]\nm_pBoardName = /config/board.ini\n"
                "[DLC]\nm_pDLCName = /config/DLC/DLC.ini\n"
                "[ColorMatrix]\nMatrixName = /config/ColorMatrix/ColorMatrix.ini\n"
                "[PcModeTable]\nm_pPcModeTable = /config/pcmode/pc.ini\n"
                "[Pip]\nTunerTableName = /config/tuner/tuner.ini\n");
    board.Write("/config/panel/p.ini", "[panel]\nm_pPanelName = PNL_TEST\n");
    board.Write("/config/board.ini", "[board]\n");
    board.Write("/config/DLC/DLC.ini", "[IniVersion]\nVer = 1\n");
    // The three matrices the colour-matrix step requires.
    board.Write("/config/ColorMatrix/ColorMatrix.ini",
                "[IniVersion]\nVer = 1\n"
                "[ColorSpace]\ntSDTVYuv2rgb = {0}\ntHDTVYuv2rgb = {0}\n"
                "[ColorCorrection]\ntDefaultColorCorrectionMatrix = {0}\n");
    // A count of 0 lets the table stand without mode entries.
    board.Write("/config/pcmode/pc.ini", "[TotalModeCount]\nCount = 0\n");
    board.Write("/config/tuner/tuner.ini", "[TunerModeTable]\n");
}

}  // namespace testsupport
