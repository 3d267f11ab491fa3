#pragma once

// Never compiled: an include that climbs out of the folder with ".." must be refused too, or it
// would reach a higher area unseen.
#include "../Light/IQirAPI.h"
