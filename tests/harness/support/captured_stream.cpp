// Backed by tmpfile(): a real stdio stream with its own buffer and lock, like stdout.
#include "captured_stream.hpp"

#include <stdexcept>

namespace qor::harness::testing_support {

CapturedStream::CapturedStream() : stream_(std::tmpfile()) {
  if (stream_ == nullptr) {
    throw std::runtime_error("tmpfile failed");
  }
}

CapturedStream::~CapturedStream() { std::fclose(stream_); }

std::string CapturedStream::text() {
  std::fflush(stream_);
  const long end = std::ftell(stream_);
  std::string bytes(static_cast<std::size_t>(end), '\0');
  std::rewind(stream_);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream_);
  bytes.resize(got);
  std::fseek(stream_, 0, SEEK_END);
  return bytes;
}

}  // namespace qor::harness::testing_support
