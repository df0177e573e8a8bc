// What a drawing layer keeps with the job data it draws (prepared batches,
// sets of lines ready to paint). The data object owns the cache and drops it
// with itself; only the layer that made it knows what is inside, so the data
// never needs the drawing code.
#pragma once

class CDrawingCache {
public:
    virtual ~CDrawingCache() = default;
};
