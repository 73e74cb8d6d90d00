// A record the object pool can recycle.
#pragma once

class IClear {
public:
    virtual ~IClear() = default;
    // Resets the record's references, so that a pooled record keeps nothing alive.
    virtual void Clear() = 0;
};
