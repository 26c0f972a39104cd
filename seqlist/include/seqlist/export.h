/*
 * Makes declarations marked with it visible outside the built shared library.
 */
#pragma once
#define SEQLIST_EXPORT __attribute__((visibility("default")))
