// A board tree whose INI files carry valid checksum trailers.
#pragma once

#include <string>

#include "BoardTree.h"
#include "Trailer.h"

namespace integritytest {

inline std::string Signed(const std::string& text) {
    return text + trailer::Text(trailer::Checksum(text.data(), text.size()));
}

// sys.ini selecting /config/model/m.ini by name; the model INI naming the
// panel, DLC, colour-matrix and PC-mode files and the PQ folder; each file
// signed.
inline void WriteSignedSet(const testsupport::BoardTree& board) {
    board.Write("/config/sys.ini", Signed("[select_model_via_project_id]\nbEnabled = 0\n"
                                          "Model_3 = /config/model/m3.ini\n"
                                          "[model]\ngModelName = /config/model/m.ini\n"));
    board.Write("/config/model/m.ini",
                Signed("[panel]\nm_pPanelName = /config/panel/A.ini\nPQBinPathName = /config/pq/\n"
                       "bPQUseDefaultValue = 1\n"
                       "[DLC]\nm_pDLCName = /config/DLC/DLC.ini\n"
                       "[ColorMatrix]\nMatrixName = /config/ColorMatrix/cm.ini\n"
                       "[PcModeTable]\nm_pPcModeTable = /config/pcmode/pc.ini\n"
                       "[customer]\nlogo = 1\n"));
    board.Write("/config/panel/A.ini",
                Signed("[panel]\nm_pPanelName = PNL_A\nBrightness = 50\n"
                       "[gamma_table_0]\nparameter_r = {0, 1}\nparameter_g = {0, 2}\n"
                       "parameter_b = {0, 3}\n"));
    board.Write("/config/DLC/DLC.ini", Signed("[DLC]\nlevel = 1\n"));
    board.Write("/config/ColorMatrix/cm.ini", Signed("[ColorMatrix]\nlevel = 1\n"));
    board.Write("/config/pcmode/pc.ini", Signed("[PcModeTable]\nmodes = 0\n"));
}

}  // namespace integritytest
