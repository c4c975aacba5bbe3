#include "extraction_driver.h"

#include "run_state.h"

// Staging and cabinet extraction land with the extraction driver; until then a silent run reports
// that the decompression could not start.
std::int32_t RunExtraction(HWND /*progressWindow*/) {
    return RUN_EXTRACTION_FAILED;
}
