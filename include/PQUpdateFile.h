// Files that the picture-quality update from a USB stick replaces
// (SystemInfo::GetUpdatePQFilePath).
#pragma once

typedef enum {
    E_PQ_UPDATE_DLC_INI = 0,             // DLC:m_pDLCName of the model INI
    E_PQ_UPDATE_COLOR_MATRIX_INI = 1,    // ColorMatrix:MatrixName of the model INI
    E_PQ_UPDATE_BANDWIDTH_REG_TABLE = 2, // the rest lie in panel:PQBinPathName
    E_PQ_UPDATE_MAIN = 3,
    E_PQ_UPDATE_MAIN_TEXT = 4,
    E_PQ_UPDATE_MAIN_EX = 5,
    E_PQ_UPDATE_MAIN_EX_TEXT = 6,
    E_PQ_UPDATE_SUB = 7,
    E_PQ_UPDATE_SUB_TEXT = 8,
    E_PQ_UPDATE_SUB_EX = 9,
    E_PQ_UPDATE_SUB_EX_TEXT = 10,
    E_PQ_UPDATE_GAMMA_INI = 11,          // the gamma INI on the stick
    E_PQ_UPDATE_FILE_NUM = 12,
} EN_PQ_UPDATE_FILE;

// Capacity the caller's buffer for GetUpdatePQFilePath must have; a longer
// path is refused.
#define PQ_UPDATE_FILE_PATH_MAX 256
