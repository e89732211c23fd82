#pragma once

// Which front ran a job: the plan names it, the record keeps it as its origin.
enum class JobFront { Window, CommandLine, LineStation };
