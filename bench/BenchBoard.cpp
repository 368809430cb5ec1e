#include "BenchBoard.h"

#include <sys/stat.h>

#include <mutex>

#include "IniWatch.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace bench {

std::unique_ptr<testsupport::BoardTree> ExampleBoardCopy() {
    auto board = std::make_unique<testsupport::BoardTree>();
    board->CopyExampleBoard();
    QuietSdk();
    return board;
}

void StartUp() {
    SystemInfo* si = SystemInfo::GetInstance();
    si->SetSystemInfo();
    delete si;
    QuietSdk();
}

void QuietSdk() {
    sdkstub::Reset();
    sdkstub::Config().describeRecords = false;
}

namespace {

class ReadWatcher : public ini::Watcher {
public:
    void Loaded(const char* boardPath, const dictionary* d, const std::vector<int>&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (d != nullptr) reads.files.push_back(boardPath);
    }
    void Looked(const ini::Lookup&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads.lookups;
    }
    void StoredIn(size_t) override {}
    void FallsBackTo(const char*) override {}
    void EndsList() override {}
    void FillsByteList(size_t, int) override {}

    StartUpReads reads;

private:
    std::mutex mutex_;
};

}  // namespace

StartUpReads WatchStartUp(const testsupport::BoardTree& board) {
    ReadWatcher watcher;
    ini::SetWatcher(&watcher);
    StartUp();
    ini::SetWatcher(nullptr);
    for (const std::string& f : watcher.reads.files) {
        struct stat st;
        if (stat(board.Path(f).c_str(), &st) == 0) watcher.reads.bytes += st.st_size;
    }
    return watcher.reads;
}

}  // namespace bench
