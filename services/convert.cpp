#include "services/services.h"

#include <cstdint>

namespace services {

// The value is built in 32 bits with no overflow check and handed back as
// the 16-bit int of the machine the program was written for.
int atoi(const char* text)
{
    if (text == nullptr)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == 0x20 || (*p >= 0x09 && *p <= 0x0D))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative)
        value = 0u - value;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace services
