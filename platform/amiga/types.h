// The AmigaOS base types, sized as on the 32-bit target. IPTR holds a pointer on any host,
// so that tag data and the like can carry addresses on the 64-bit build machine too.
#ifndef AMIGA_TYPES_H
#define AMIGA_TYPES_H

#include <cstdint>

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using UWORD = std::uint16_t;
using WORD = std::int16_t;
using UBYTE = std::uint8_t;
using BYTE = std::int8_t;
using BOOL = std::int16_t;
using APTR = void *;
using STRPTR = char *;
using CONST_STRPTR = const char *;
using IPTR = std::uintptr_t;
using BPTR = std::uintptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Tag lists, as the system's calls take their options: pairs ended by TAG_DONE.
constexpr ULONG TAG_DONE = 0;
constexpr ULONG TAG_USER = 0x80000000;
struct TagItem {
    ULONG ti_Tag;
    IPTR ti_Data;
};

#endif
