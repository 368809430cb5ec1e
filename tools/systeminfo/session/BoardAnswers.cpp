#include "session/BoardAnswers.h"

#include <cstdint>

#include "IniAccess.h"
#include "sdkstub/Recorder.h"

namespace tool {
namespace {

void SetProjectIdInFlash(unsigned primary, unsigned backup) {
    // The identifier sits where this tree's sys.ini says the factory wrote
    // it; a sys.ini that does not load ends the run in the library anyway.
    dictionary* sys = ini::Load("/config/sys.ini");
    if (sys == nullptr) return;
    const unsigned addr =
        ini::GetUnsigned(sys, "select_model_via_project_id:project_id_spi_addr", 0);
    const unsigned backupAddr =
        ini::GetUnsigned(sys, "select_model_via_project_id:project_id_backup_spi_addr", 0);
    iniparser_freedict(sys);
    auto bytes = [](unsigned id) {
        return std::vector<uint8_t>{static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    };
    // Backup first: when both addresses are one, that cell holds the primary.
    sdkstub::Config().flash[backupAddr] = bytes(backup);
    sdkstub::Config().flash[addr] = bytes(primary);
}

}  // namespace

const std::map<std::string, int>& DtvMasksByName() {
    static const std::map<std::string, int> kMasks = {
        {"DVBT", 0x01}, {"DVBC", 0x02},  {"DVBS", 0x04},  {"ATSC", 0x08},
        {"ISDB", 0x10}, {"DVBT2", 0x20}, {"DVBS2", 0x40}, {"DTMB", 0x80},
    };
    return kMasks;
}

void AnswerAsTold(const BoardAnswers& answers) {
    sdkstub::Settings& sdk = sdkstub::Config();
    if (answers.dtvMasks) sdk.supportedDtvMasks = *answers.dtvMasks;
    for (const auto& [idx, mask] : answers.routeModes) sdk.routeModes[idx] = mask;
    if (answers.projectId)
        SetProjectIdInFlash(*answers.projectId,
                            answers.backupProjectId.value_or(*answers.projectId));
    else if (answers.backupProjectId)
        SetProjectIdInFlash(0xFFFF, *answers.backupProjectId);
}

}  // namespace tool
