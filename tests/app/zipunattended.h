// Sets a Zip component's Unattended property from tests whose sources cannot
// include the component's header beside the window layer's.
#pragma once

class TZipBridge;

namespace apptest {
void SetZipUnattended(TZipBridge* Zip, bool Value);
}  // namespace apptest
