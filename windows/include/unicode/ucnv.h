/* The declarations libxml2's encoding.h needs from ICU (a Windows build of libxml2 with
   ICU brings the real headers). Windows compile check only. */
#pragma once
#include <stdint.h>
typedef struct UConverter UConverter;
typedef char16_t UChar;
