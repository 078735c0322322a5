#pragma once
// The plot ranges the calibration tests give their regression beans: pH 3-10
// and 10 000-110 000 Da for the fits, 1-700 and 1-800 pixels for the
// correlation plots.

#include "calibration/RegressionBean.h"

inline void setTestPlotRanges(pelnora::RegressionBean &bean)
{
    bean.setPiRegPlotMin(3);
    bean.setPiRegPlotMax(10);
    bean.setMwRegPlotMin(10000);
    bean.setMwRegPlotMax(110000);
    bean.setPiCorrPlotMin(1);
    bean.setPiCorrPlotMax(700);
    bean.setMwCorrPlotMin(1);
    bean.setMwCorrPlotMax(800);
}
