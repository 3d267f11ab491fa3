#pragma once

// The library code calls Mbed TLS by its 3.x names. Debian 12 ships Mbed TLS 2.28, where the
// one-shot and streaming digest functions that return a result code carry a "_ret" suffix
// (the unsuffixed 2.28 names are deprecated and return nothing). Include this header instead
// of the Mbed TLS headers below; the mapping applies only when building against 2.x.

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#if MBEDTLS_VERSION_NUMBER < 0x03000000

#define mbedtls_sha256(input, ilen, output, is224) mbedtls_sha256_ret((input), (ilen), (output), (is224))
#define mbedtls_sha256_starts(ctx, is224) mbedtls_sha256_starts_ret((ctx), (is224))
#define mbedtls_sha256_update(ctx, input, ilen) mbedtls_sha256_update_ret((ctx), (input), (ilen))
#define mbedtls_sha256_finish(ctx, output) mbedtls_sha256_finish_ret((ctx), (output))

#define mbedtls_md5(input, ilen, output) mbedtls_md5_ret((input), (ilen), (output))
#define mbedtls_md5_starts(ctx) mbedtls_md5_starts_ret((ctx))
#define mbedtls_md5_update(ctx, input, ilen) mbedtls_md5_update_ret((ctx), (input), (ilen))
#define mbedtls_md5_finish(ctx, output) mbedtls_md5_finish_ret((ctx), (output))

#define mbedtls_sha1(input, ilen, output) mbedtls_sha1_ret((input), (ilen), (output))
#define mbedtls_sha1_starts(ctx) mbedtls_sha1_starts_ret((ctx))
#define mbedtls_sha1_update(ctx, input, ilen) mbedtls_sha1_update_ret((ctx), (input), (ilen))
#define mbedtls_sha1_finish(ctx, output) mbedtls_sha1_finish_ret((ctx), (output))

#endif
