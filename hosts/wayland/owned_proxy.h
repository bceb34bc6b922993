// Owning handles for the protocol objects of ours, each released with its
// owner by the protocol's own destroy request.
#pragma once

#include <memory>

template <typename Proxy, void (*release)(Proxy*)>
struct ReleaseProxy {
  void operator()(Proxy* proxy) const { release(proxy); }
};
template <typename Proxy, void (*release)(Proxy*)>
using OwnedProxy = std::unique_ptr<Proxy, ReleaseProxy<Proxy, release>>;
