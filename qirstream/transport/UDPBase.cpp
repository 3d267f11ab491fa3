#include "qirstream/transport/UDPBase.h"

namespace qirstream {

UDPBase::UDPBase()
    : sendCallback_(static_cast<SendFunction>(&UDPBase::Send))
{
}

UDPBase::~UDPBase() = default;

int UDPBase::Send(void* context, const unsigned char* data, std::size_t length)
{
    return static_cast<UDPBase*>(context)->Send(data, length);
}

} // namespace qirstream
