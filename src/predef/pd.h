// SPDX-License-Identifier: GPL-3.0-or-later
// The bodies of the predefined functions, by family: one declaration per routine, in the
// shape its argument count gives (none, one, two, or the whole argument list).
#pragma once

#include "../common/block.h"

// Argument n (from 0) of a list-taking body; OM past the end of a short list.
IPtr Pd_Arg(IPtr args, int n);

// pd_num.cpp
IPtr pdAbs(IPtr);
IPtr pdRandom(IPtr);
IPtr pdCeil(IPtr);
IPtr pdEven(IPtr);
IPtr pdFix(IPtr);
IPtr pdFloat(IPtr);
IPtr pdFloor(IPtr);
IPtr pdMaxLine(IPtr);
IPtr pdOdd(IPtr);
IPtr pdPrec(IPtr);
IPtr pdSign(IPtr);
IPtr pdSqrt(IPtr);
IPtr pdSeed(IPtr args);
IPtr pdLog(IPtr);
IPtr pdExp(IPtr);
IPtr pdLn(IPtr);
IPtr pdSin(IPtr);
IPtr pdCos(IPtr);
IPtr pdTan(IPtr);
IPtr pdASin(IPtr);
IPtr pdACos(IPtr);
IPtr pdATan(IPtr);
IPtr pdSec(IPtr);
IPtr pdCsc(IPtr);
IPtr pdCot(IPtr);
IPtr pdASec(IPtr);
IPtr pdACsc(IPtr);
IPtr pdACot(IPtr);
IPtr pdSinh(IPtr);
IPtr pdCosh(IPtr);
IPtr pdTanh(IPtr);
IPtr pdAsinh(IPtr);
IPtr pdAcosh(IPtr);
IPtr pdAtanh(IPtr);

// pd_sets.cpp
IPtr pdAsString(IPtr args);
IPtr pdLo(IPtr);
IPtr pdHi(IPtr);
IPtr pdOrigin(IPtr args);
IPtr pdChar(IPtr);
IPtr pdDomain(IPtr);
IPtr pdAtom(IPtr);
IPtr pdBool(IPtr);
IPtr pdDefined(IPtr);
IPtr pdInt(IPtr);
IPtr pdFile(IPtr);
IPtr pdReal(IPtr);
IPtr pdRational(IPtr);
IPtr pdFunc(IPtr);
IPtr pdMap(IPtr);
IPtr pdNumber(IPtr);
IPtr pdOm(IPtr);
IPtr pdSet(IPtr);
IPtr pdStr(IPtr);
IPtr pdTuple(IPtr);
IPtr pdMax(IPtr, IPtr);
IPtr pdMin(IPtr, IPtr);
IPtr pdNpow(IPtr, IPtr);
IPtr pdOrd(IPtr);
IPtr pdPow(IPtr);
IPtr pdRange(IPtr);
IPtr pdDenominator(IPtr);
IPtr pdNumerator(IPtr);

// pd_files.cpp
IPtr pdEof(IPtr);
IPtr pdOpenr(IPtr);
IPtr pdOpenw(IPtr);
IPtr pdOpena(IPtr);
IPtr pdClose(IPtr);

// pd_graph.cpp
IPtr pdDelay(IPtr);
IPtr pdXtoYratio();
IPtr pdWhere();
IPtr pdClearScreen();
IPtr pdRectangle(IPtr args);
IPtr pdNewObj();
IPtr pdAddObj(IPtr);
IPtr pdDelObj(IPtr);
IPtr pdRes();
IPtr pdTitleW(IPtr);
IPtr pdThickLine(IPtr);
IPtr pdGraphics(IPtr);
IPtr pdScale(IPtr args);
IPtr pdMove(IPtr, IPtr);
IPtr pdDraw(IPtr, IPtr);
IPtr pdTextout(IPtr args);
IPtr pdGetCoord();
IPtr pdErasable(IPtr args);
IPtr pdCharMult(IPtr);
IPtr pdPoint(IPtr args);
IPtr pdSaveGraph(IPtr);
IPtr pdLoadGraph(IPtr);
