#pragma once

namespace support {

// The maker's cloud domain and its API-gateway domain, shared by every subsystem that needs them.
inline constexpr const char* cloud_domain = "dravlen.example";
inline constexpr const char* api_gateway_domain = "gateway.dravlen.example";

}  // namespace support
