/*
 * Checks how a pointer list grows, shrinks, keeps its order and releases its elements. The
 * elements count their own destruction in one static counter, so a test can tell a removed element
 * from a released one. The fixture clears that counter before each test, and tests clear it again
 * where only a later step should count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/ptr_list.h"

using namespace pcp;

namespace {

// Counts how many elements have been released.
struct Counted {
    static int released;
    int id = 0;
    explicit Counted(int id) : id(id) {}
    ~Counted() { ++released; }
};
int Counted::released = 0;

class PtrListTest : public testing::Test {
protected:
    void SetUp() override { Counted::released = 0; }

    // Goes through GetAt, so the comparison sees the order a caller would.
    static std::vector<int> Ids(const PtrList<Counted>& list) {
        std::vector<int> ids;
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
            ids.push_back(list.GetAt(i)->id);
        }
        return ids;
    }
};

TEST_F(PtrListTest, CapacityFollowsTheCountInStepsOfTen) {
    // The argument 1 makes the list release its elements; the tests pass 0 for a list that only
    // borrows them.
    PtrList<Counted> list(1);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCapacity(), 0u);
    for (int n = 1; n <= 25; ++n) {
        ASSERT_EQ(list.Add(new Counted(n)), n - 1);
        // Rounds up to a multiple of ten: 1 and 10 give 10, 11 gives 20.
        ASSERT_EQ(list.GetCapacity(), (static_cast<std::uint32_t>(n) + 9) / 10 * 10) << "after add " << n;
    }
    // Taken from the front and from the back alike, the array is given back
    // ten slots at a time as soon as ten are free, down to no array at all.
    for (int n = 24; n >= 0; --n) {
        // Here n is the count after the removal: going to 24 takes the front element, going to 23
        // the last one.
        list.RemoveAt(n % 2 == 0 ? 0 : list.GetCount() - 1);
        ASSERT_EQ(list.GetCount(), static_cast<std::uint32_t>(n));
        ASSERT_EQ(list.GetCapacity(), (static_cast<std::uint32_t>(n) + 9) / 10 * 10) << "at count " << n;
    }
    EXPECT_EQ(Counted::released, 25);
}

TEST_F(PtrListTest, InsertAndRemoveKeepTheOrderOfTheOthers) {
    struct Case {
        std::vector<int> start;
        bool insert;
        std::uint32_t index;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{1, 2}, true, 0, {99, 1, 2}},
        {{1, 2}, true, 1, {1, 99, 2}},
        {{1, 2}, true, 2, {1, 2, 99}},
        {{}, true, 0, {99}},
        {{99, 1, 2}, false, 0, {1, 2}},
        {{1, 99, 2}, false, 1, {1, 2}},
        {{1, 2, 99}, false, 2, {1, 2}},
    };
    for (const Case& c : cases) {
        PtrList<Counted> list(1);
        for (int id : c.start) {
            list.Add(new Counted(id));
        }
        // Cleared after the filling so that only the operation under test is counted; the check
        // below runs before the list's destructor adds to it.
        Counted::released = 0;
        if (c.insert) {
            EXPECT_TRUE(list.InsertAt(c.index, new Counted(99)));
        } else {
            list.RemoveAt(c.index);
        }
        EXPECT_EQ(Ids(list), c.expected) << (c.insert ? "insert at " : "remove at ") << c.index;
        EXPECT_EQ(Counted::released, c.insert ? 0 : 1);
    }
}

TEST_F(PtrListTest, InsertingAtTheFrontPastAStepKeepsEveryElement) {
    PtrList<Counted> list(1);
    for (int id = 0; id < 23; ++id) {
        ASSERT_TRUE(list.InsertAt(0, new Counted(id)));
    }
    std::vector<int> expected;
    for (int id = 22; id >= 0; --id) {
        expected.push_back(id);
    }
    EXPECT_EQ(Ids(list), expected);
    // 23 elements need three steps of ten, so the insertions moved the array's contents past both
    // 10 and 20.
    EXPECT_EQ(list.GetCapacity(), 30u);
}

TEST_F(PtrListTest, OnlyAnOwningListReleasesItsElements) {
    {
        PtrList<Counted> owning(1);
        for (int id = 0; id < 3; ++id) {
            owning.Add(new Counted(id));
        }
        EXPECT_EQ(Counted::released, 0);
    }
    EXPECT_EQ(Counted::released, 3);

    Counted::released = 0;
    // These live on the stack, so a list that deleted them would corrupt the program, not just the
    // count.
    Counted a(1), b(2), c(3);
    {
        PtrList<Counted> borrowing(0);
        borrowing.Add(&a);
        borrowing.Add(&b);
        borrowing.Add(&c);
        borrowing.RemoveAt(1);
        // Removing index 1 moves c down from index 2.
        EXPECT_EQ(borrowing.GetAt(1), &c);
    }
    EXPECT_EQ(Counted::released, 0);

    {
        PtrList<Counted> empty(1);
    }
    EXPECT_EQ(Counted::released, 0);
}

TEST_F(PtrListTest, IndicesOutOfRangeTouchNothing) {
    PtrList<Counted> list(1);
    EXPECT_EQ(list.GetAt(0), nullptr);
    list.RemoveAt(0);
    for (int id = 0; id < 10; ++id) {
        list.Add(new Counted(id));
    }
    EXPECT_EQ(list.GetAt(10), nullptr);
    // The largest index catches a range check that adds one and wraps to 0.
    EXPECT_EQ(list.GetAt(UINT32_MAX), nullptr);
    list.RemoveAt(10);
    list.RemoveAt(UINT32_MAX);
    Counted outsider(77);
    // Index 10 would append; 11 would leave a gap. A refused element stays the caller's, which
    // matters for one on the stack.
    EXPECT_FALSE(list.InsertAt(11, &outsider));
    EXPECT_EQ(list.GetCount(), 10u);
    EXPECT_EQ(list.GetCapacity(), 10u);
    EXPECT_EQ(Counted::released, 0);
    EXPECT_EQ(list.GetAt(9)->id, 9);
}

}  // namespace
