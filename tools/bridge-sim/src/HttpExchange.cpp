#include "HttpExchange.h"

namespace bridgesim {

std::string HttpRequestView::queryValue(const std::string& name) const {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return equals == std::string::npos ? "" : pair.substr(equals + 1);
        start = end + 1;
    }
    return "";
}

}  // namespace bridgesim
