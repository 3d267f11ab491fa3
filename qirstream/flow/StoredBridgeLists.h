#pragma once

#include "qirstream/model/QirStreamData.h"

#include <map>
#include <memory>
#include <string>

namespace qirstream {

// The group and zone lists of each bridge as the bridge file last held them. A bridge's lists go
// to the file only when a whole read filled them: a read that failed on its way leaves them emptied
// or half filled, and the file keeps the lists it had.
class StoredBridgeLists {
public:
    // What the file holds now, after a load or a save.
    void Remember(const QirStreamData& stored);
    // The data to write: `data` itself, or a copy in which every bridge whose lists were not read
    // carries its stored lists again. The live records are left as they are.
    std::shared_ptr<QirStreamData> ToStore(const std::shared_ptr<QirStreamData>& data) const;

private:
    BridgePtr StoredOf(const BridgePtr& bridge) const;

    std::map<std::string, BridgePtr> ById;
};

} // namespace qirstream
