#pragma once
// Downloads that stream: the body of a 2xx answer goes to a sink block by block instead of into
// the response, with no size limit; answers of any other status are collected as usual.

#include <cstddef>
#include <functional>

#include "online/Http.h"

namespace online {

// Takes one block; false cancels the request.
using BodySink = std::function<bool(const char* data, std::size_t size)>;

// As Http::send, the 2xx body into `sink`.
HttpResponse sendToSink(const Http& http, const HttpRequest& request, const BodySink& sink);

}  // namespace online
