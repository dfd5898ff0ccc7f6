#pragma once
// libcurl, opened by the first HTTP worker rather than linked into the game:
// a game that never goes online never loads it, nor the thirty-odd libraries
// it brings (about 8 ms of every start). The header gives the types only.
#include <curl/curl.h>

namespace sdk {

/// The libcurl functions the HTTP worker uses.
struct CurlLibrary {
  CURL* (*easyInit)() = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  void (*easyReset)(CURL*) = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;

  /// The library, loaded and initialised on the first call (on any thread;
  /// later calls wait for the first). Null, logged once, when it is missing,
  /// lacks a function or does not initialise.
  static const CurlLibrary* Get();
};

}  // namespace sdk
