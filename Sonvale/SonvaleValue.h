/*
 * Small reference-counted values exchanged through properties: strings, signed 32-bit numbers,
 * arrays of values and file URLs. A value the plug-in hands out as "new" carries one reference
 * that the receiver gives back with SvRelease; constants ignore retain and release.
 */
#ifndef SONVALE_VALUE_H
#define SONVALE_VALUE_H

#include "Sonvale/SonvaleAudioTypes.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum SvKind { SvKindString = 1, SvKindNumber = 2, SvKindArray = 3, SvKindURL = 4 } SvKind;

SONVALE_EXPORT SvTypeRef SvRetain(SvTypeRef value);
SONVALE_EXPORT void SvRelease(SvTypeRef value);
SONVALE_EXPORT SvKind SvGetKind(SvTypeRef value);

/* Copies the UTF-8 text; null text gives null. */
SONVALE_EXPORT SvStringRef SvStringCreate(const char* utf8);
SONVALE_EXPORT const char* SvStringGetCString(SvStringRef string);
/* Exact, case-sensitive comparison; two nulls are equal. */
SONVALE_EXPORT Boolean SvStringEqual(SvStringRef a, SvStringRef b);
SONVALE_EXPORT Boolean SvStringEqualsCString(SvStringRef a, const char* utf8);

SONVALE_EXPORT SvTypeRef SvNumberCreateSInt32(int32_t value);
SONVALE_EXPORT int32_t SvNumberGetSInt32(SvTypeRef number);

SONVALE_EXPORT size_t SvArrayGetCount(SvTypeRef array);
/* The array keeps its reference; retain the element to keep it longer. */
SONVALE_EXPORT SvTypeRef SvArrayGetValueAtIndex(SvTypeRef array, size_t index);

SONVALE_EXPORT const char* SvURLGetPath(SvTypeRef url);

#ifdef __cplusplus
}
#endif

#endif
