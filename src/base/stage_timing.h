// Where a run's time goes, for measuring builds only. With ZV_STAGE_TIMING defined (cmake
// -DZV_STAGE_TIMING=ON for the Windows tree), every TimedStage scope adds its QueryPerformanceCounter
// time and one count to its stage, and WriteStageTimes writes the table as "stage count milliseconds"
// lines to the file named by the environment variable ZV_STAGE_TIMES. Without the definition (the
// shipped stub) the scope and the writer are empty and cost nothing.
#pragma once

enum Stage : unsigned {
    STAGE_RUN,           // start-up to the end of the clean-up
    STAGE_STAGING,       // the whole copy of the pieces out of the executable
    STAGE_STAGING_READ,  // its reads of the executable
    STAGE_STAGING_WRITE, // its writes of the staged pieces
    STAGE_STAGING_CRC,   // the CRC-32 of the staged pieces
    STAGE_DRAIN,         // queue drains during staging and extraction
    STAGE_CONTENT_SIZE,  // the required-space sum over the staged pieces
    STAGE_EXTRACTION,    // every piece through the cabinet reader, notifications included
    STAGE_READER_READ,   // the reader's reads of the staged pieces
    STAGE_READER_SEEK,   // the reader's seeks
    STAGE_READER_OPEN,   // the reader's opens and closes of the staged pieces
    STAGE_OUTPUT_WRITE,  // writes of the extracted files
    STAGE_NOTIFY_COPY,   // the copy notification: free space, path, existence, creation
    STAGE_FREE_SPACE,    // of which the per-file free-space query
    STAGE_OUTPUT_CREATE, // of which the attribute clearing and the creation of the output file
    STAGE_NOTIFY_CLOSE,  // the close notification: progress, closing, times and attributes
    STAGE_FILE_INFO,     // of which the times and attributes
    STAGE_DELETE_PIECES, // deleting the staged pieces
    STAGE_PAUSE,         // the clean-up's wait for the command's processes
    STAGE_REMOVE_TREE,   // removing the staging folder
    STAGE_COUNT
};

#ifdef ZV_STAGE_TIMING
class TimedStage {
  public:
    explicit TimedStage(Stage stage);
    ~TimedStage();
    TimedStage(const TimedStage&) = delete;
    TimedStage& operator=(const TimedStage&) = delete;

  private:
    Stage stage_;
    long long start_;
};
void WriteStageTimes();
#else
class TimedStage {
  public:
    explicit TimedStage(Stage) {}
    ~TimedStage() {} // a holder of a scope, as in the measuring build: not an unused variable
    TimedStage(const TimedStage&) = delete;
    TimedStage& operator=(const TimedStage&) = delete;
};
inline void WriteStageTimes() {}
#endif
