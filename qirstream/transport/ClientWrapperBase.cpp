#include "qirstream/transport/ClientWrapperBase.h"

namespace qirstream {

ClientWrapperBase::ClientWrapperBase(const Logger& logger)
    : logger_(logger)
{
}

ClientWrapperBase::~ClientWrapperBase() = default;

} // namespace qirstream
