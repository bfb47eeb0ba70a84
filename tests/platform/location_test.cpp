#include "platform/location.h"

#include <gtest/gtest.h>

namespace vektrin {
namespace {

// A password never shows, in any of the forms the client library reads; the rest stays as given.
TEST(Location, ServerLocationsAndTheirPasswordsMasked) {
    const struct {
        const char* location;
        bool server;
        const char* shown;
    } cases[] = {
        {"/home/op/tables", false, "/home/op/tables"},
        {"./tables=old", false, "./tables=old"},
        {"postgresql://sched@db.example/vektrin", true, "postgresql://sched@db.example/vektrin"},
        {"postgresql://sched:s3cret@db.example:5433/vektrin", true,
         "postgresql://sched:***@db.example:5433/vektrin"},
        {"postgres://sched:p%40ss@db/v?sslmode=verify-full", true,
         "postgres://sched:***@db/v?sslmode=verify-full"},
        {"postgresql:///v?host=/run/pg&password=s3cret&user=a", true,
         "postgresql:///v?host=/run/pg&password=***&user=a"},
        {"postgresql://a:b@c/d?PASSWORD=x", true, "postgresql://a:***@c/d?PASSWORD=***"},
        {"service=office", true, "service=office"},
        {"host=db dbname=v password=s3cret user=a", true, "host=db dbname=v password=*** user=a"},
        {"host=db password = 'it\\'s a secret' user=a", true, "host=db password = *** user=a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isServerLocation(c.location), c.server) << c.location;
        EXPECT_EQ(maskedLocation(c.location), c.shown) << c.location;
    }
}

} // namespace
} // namespace vektrin
