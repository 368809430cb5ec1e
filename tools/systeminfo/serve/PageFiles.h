// The page's files (serve/page/), read into the program at build time.
#pragma once

namespace tool {
namespace serve {
namespace page {

extern const char kIndexHtml[];
extern const char kDomJs[];
extern const char kRunJs[];
extern const char kPlotsJs[];
extern const char kRecordsJs[];
extern const char kSearchJs[];
extern const char kAppJs[];
extern const char kStyleCss[];

}  // namespace page
}  // namespace serve
}  // namespace tool
