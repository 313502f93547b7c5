#pragma once
// Visits the controls of one kind inside a parent control: collected depth first in child order
// (a matching control, then the controls inside it), optionally filtered. The enumerator starts
// before the first control; MoveNext advances and tells whether a control is current. It also
// serves a range-for. The settings panel visits all its image sliders this way.

#include <QWidget>

#include <functional>
#include <vector>

namespace quillora {

template <class T>
class TControlEnumerator {
public:
    using TFilter = std::function<bool(T*)>;
    TControlEnumerator(QWidget* parent, const TFilter& filter)
    {
        if (parent) Collect(parent, filter);
    }
    T* GetCurrent() const { return FItems.at(std::size_t(FIndex)); }
    bool MoveNext() { return ++FIndex < int(FItems.size()); }
    const std::vector<T*>& Items() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    void Collect(QWidget* parent, const TFilter& filter)
    {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w) continue;
            if (auto* t = dynamic_cast<T*>(w); t && (!filter || filter(t))) FItems.push_back(t);
            Collect(w, filter);
        }
    }
    std::vector<T*> FItems;
    int FIndex = -1;
};

// Made from a parent control and an optional filter; each GetEnumerator starts afresh.
template <class T>
class TEnumeratorFactory {
public:
    explicit TEnumeratorFactory(QWidget* parent, typename TControlEnumerator<T>::TFilter filter = {})
        : FParent(parent), FFilter(std::move(filter))
    {
    }
    TControlEnumerator<T> GetEnumerator() const { return TControlEnumerator<T>(FParent, FFilter); }

private:
    QWidget* FParent;
    typename TControlEnumerator<T>::TFilter FFilter;
};

} // namespace quillora
