// The progress page's side of an extraction: its bar (IDC_PROGRESS_BAR), its progress line
// (IDC_PROGRESS_STATUS) and the overwrite prompt over the wizard, as the sink that RunExtraction
// reports to.
#pragma once
#include <windows.h>

#include "progress_sink.h"

// The sink of the progress page `page`.
ProgressSink ProgressPageSink(HWND page);
