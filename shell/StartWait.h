#pragma once
// How long the whole start may wait for the databases, in seconds
// (Register.ini [DATABASE] START_WAIT, default 30); read with the settings.
extern int START_WAIT;
