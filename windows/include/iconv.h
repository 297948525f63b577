/* The declaration libxml2's encoding.h needs from iconv (a Windows build of libxml2 with
   iconv brings the real header). Windows compile check only. */
#pragma once
typedef void* iconv_t;
