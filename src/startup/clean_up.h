// The clean-up that ends every run. It empties every reference it releases, so a second call
// finds nothing left to do.
#pragma once

int CleanUp();
